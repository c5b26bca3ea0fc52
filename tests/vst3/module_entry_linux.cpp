/*
 * Finds ModuleEntry and ModuleExit by name and calls them, passing the library handle to the
 * entry; a missing exit is simply skipped.
 */
#include "vst3/module_entry.h"

#include "support/shared_library.h"

namespace zel::test {

bool enterVst3Module(void* library) {
    using Entry = bool (*)(void*);
    auto entry = reinterpret_cast<Entry>(librarySymbol(library, "ModuleEntry"));
    return entry != nullptr && entry(library);
}

void exitVst3Module(void* library) {
    using Exit = bool (*)();
    if (auto exit = reinterpret_cast<Exit>(librarySymbol(library, "ModuleExit")))
        exit();
}

} // namespace zel::test
