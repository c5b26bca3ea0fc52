/*
 * Returns the ZEL_VERSION macro, which the build must define as a string.
 */
#include "tools/host/version.h"

namespace zel::host {

const char* hostVersion() {
    return ZEL_VERSION;
}

} // namespace zel::host
