/*
 * Finds InitDll and ExitDll by name and calls them without arguments; a missing InitDll counts as
 * failure, a missing ExitDll is skipped.
 */
#include "vst3/module_entry.h"

#include "support/shared_library.h"

namespace zel::test {

bool enterVst3Module(void* library) {
    using Entry = bool (*)();
    auto entry = reinterpret_cast<Entry>(librarySymbol(library, "InitDll"));
    return entry != nullptr && entry();
}

void exitVst3Module(void* library) {
    using Exit = bool (*)();
    if (auto exit = reinterpret_cast<Exit>(librarySymbol(library, "ExitDll")))
        exit();
}

} // namespace zel::test
