#pragma once
// Opening a built module as the platform's hosts do: dlopen on Linux, LoadLibrary on Windows.
#include <string>

namespace zel::test {

// The library's handle, or null with the system's reason in `error`.
void* openLibrary(const char* path, std::string& error);
// The address of an exported symbol, or null.
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

} // namespace zel::test
