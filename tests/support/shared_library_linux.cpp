/*
 * Wraps the POSIX dynamic loader; RTLD_NOW makes an unresolved symbol fail in openLibrary, where
 * `error` can report it, not at a later call.
 */
#include "support/shared_library.h"

#include <dlfcn.h>

namespace zel::test {

void* openLibrary(const char* path, std::string& error) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = std::string("dlopen: ") + dlerror();
    return library;
}

void* librarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void closeLibrary(void* library) {
    dlclose(library);
}

} // namespace zel::test
