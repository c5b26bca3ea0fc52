/*
 * Turns a plug-in's declared ports into channel counts per port and copies stereo audio into one
 * input port.
 */
#include "tools/host/port_layout.h"

#include "tools/host/host_error.h"

#include <algorithm>

namespace zel::host {

namespace {

std::vector<uint32_t> channelCounts(const std::vector<AudioPortInfo>& ports) {
    std::vector<uint32_t> counts;
    for (const AudioPortInfo& port : ports) {
        counts.push_back(port.channels);
    }
    return counts;
}

} // namespace

PortLayout portLayout(const PluginSession& session) {
    if (!session.hasAudioPorts()) {
        return {{2}, {2}};
    }
    PortLayout layout{channelCounts(session.audioPorts(true)), channelCounts(session.audioPorts(false))};
    // Only the main output is mandatory. Inputs may be missing altogether, and later outputs may
    // have no channels.
    if (layout.outputs.empty() || layout.outputs[kMainPort] == 0) {
        throw HostError("plug-in has no audio output");
    }
    return layout;
}

void feedPort(ProcessBuffers& buffers, uint32_t port, const StereoAudio& audio, size_t first, uint32_t count,
              uint32_t offset) {
    const uint32_t channels = buffers.inputChannels(port);
    // With 1000 frames of audio, first 900 and count 256, 100 frames are copied. The comparison
    // also keeps the unsigned subtraction from wrapping once first is past the end.
    const size_t available = first < audio.frames() ? std::min<size_t>(count, audio.frames() - first) : 0;
    for (size_t i = 0; i < available; ++i) {
        const float left = audio.left[first + i];
        const float right = audio.right[first + i];
        if (channels == 1) {
            buffers.input(port, 0)[offset + i] = 0.5f * (left + right);
        } else if (channels >= 2) {
            buffers.input(port, 0)[offset + i] = left;
            buffers.input(port, 1)[offset + i] = right;
        }
    }
}

} // namespace zel::host
