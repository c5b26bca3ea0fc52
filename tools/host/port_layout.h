#pragma once
#include "tools/host/audio_file.h"
#include "tools/host/plugin_session.h"
#include "tools/host/process_buffers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::host {

inline constexpr uint32_t kMainPort = 0;
inline constexpr uint32_t kSidechainPort = 1;

// What each port of the plug-in carries, as channel counts.
struct PortLayout {
    std::vector<uint32_t> inputs;
    std::vector<uint32_t> outputs;

    bool hasSidechain() const { return inputs.size() > kSidechainPort && inputs[kSidechainPort] > 0; }
};

// A plug-in without the audio-ports extension is driven like the usual effect, one stereo input and one
// stereo output. Throws HostError when the plug-in has no audio output.
PortLayout portLayout(const PluginSession& session);

// Copies `count` frames of `audio` from frame `first` into a port's channels, starting at frame `offset` of
// the buffers; past the audio's end the buffers are left as they are (cleared inputs stay silent). A mono
// port gets the two channels' mean.
void feedPort(ProcessBuffers& buffers, uint32_t port, const StereoAudio& audio, size_t first, uint32_t count,
              uint32_t offset = 0);

} // namespace zel::host
