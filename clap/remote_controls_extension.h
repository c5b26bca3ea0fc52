#pragma once
#include "clap/clap_extras.h"

namespace zel {

// "clap.remote-controls": the product's remote pages as the host's controller sees them. Main thread.
const clap_plugin_remote_controls& remoteControlsExtension();

} // namespace zel
