/*
 * Wraps the Windows loader behind the same void* handles, turning the UTF-8 path into UTF-16
 * before the wide load call.
 */
#include "support/shared_library.h"

#include <windows.h>

namespace zel::test {
namespace {

// Module paths are UTF-8 here; the wide call keeps any letter of the folder names.
std::wstring wide(const char* utf8) {
    // A length of -1 makes the returned count include the terminating null: "ab" gives 3, so
    // pop_back later drops the extra character. Invalid sizes yield an empty path.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), size);
    text.pop_back();
    return text;
}

} // namespace

void* openLibrary(const char* path, std::string& error) {
    HMODULE library = LoadLibraryW(wide(path).c_str());
    if (library == nullptr)
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace zel::test
