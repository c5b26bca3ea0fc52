#pragma once

namespace zel {

// The one version number of the whole build, the project's version as CMake knows it.
inline constexpr const char* kBuildVersion = ZEL_VERSION;

} // namespace zel
