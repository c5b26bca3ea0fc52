#pragma once
// The module functions a VST3 host calls around the factory, as each platform names them: ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll on Windows.

namespace zel::test {

// False when the module lacks the function or it failed.
bool enterVst3Module(void* library);
void exitVst3Module(void* library);

} // namespace zel::test
