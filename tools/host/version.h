#pragma once

namespace zel::host {

// The project's version, as CMake knows it; the host tells plug-ins and users the same.
const char* hostVersion();

} // namespace zel::host
