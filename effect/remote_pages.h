#pragma once
#include "plugin/remote_page.h"

#include <span>

namespace orv {

// The pages a hardware controller maps: "Shape" with what forms the sound, "Trigger" with what starts and
// changes it.
std::span<const zel::RemotePage> tovrinRemotePages();

} // namespace orv
