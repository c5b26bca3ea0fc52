#pragma once
#include "plugin/transport.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace zel::vst3 {

// The host's process context as the core's transport. Only what the context's flags say is valid is
// taken, and only when it is usable (finite, a tempo above 0, a signature of whole positive numbers);
// everything else stays at the transport's defaults, as it does for a CLAP host that leaves it out.
Transport transportFrom(const Steinberg::Vst::ProcessContext* context);

} // namespace zel::vst3
