#pragma once
// A CLAP process record as a host fills it: a main input (a quiet sine), a sidechain, an output (9.0 in every
// sample, so that an untouched sample shows), event lists and a playing transport, all wired together.
#include "support/clap_test_host.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zel::test {

// The process record points into the object, which therefore neither copies nor moves.
struct HostBuffers final {
    Bus input;
    Bus sidechain;
    Bus output;
    std::array<clap_audio_buffer, 2> inputs{};
    InputEvents events;
    OutputEvents out;
    clap_event_transport transport = makeTransport(
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, 128.0, 0.0,
        0.0);
    clap_process process{};

    explicit HostBuffers(uint32_t frames, uint32_t channels = 2)
        : input(channels, frames, 0.0f), sidechain(2, frames), output(channels, frames, 9.0f) {
        for (auto& channel : input.channels)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
        inputs = {input.buffer, sidechain.buffer};
        process.frames_count = frames;
        process.steady_time = 0;
        process.transport = &transport;
        process.audio_inputs = inputs.data();
        process.audio_inputs_count = 2;
        process.audio_outputs = &output.buffer;
        process.audio_outputs_count = 1;
        process.in_events = events.get();
        process.out_events = out.get();
    }
    HostBuffers(const HostBuffers&) = delete;
    HostBuffers& operator=(const HostBuffers&) = delete;
};

} // namespace zel::test
