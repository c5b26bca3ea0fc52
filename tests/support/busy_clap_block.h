#pragma once
// One 2048-frame CLAP block that keeps the whole audio path busy: hits on the input and the sidechain, a
// parameter change in every sub-block (the choices and every trigger mode among them), the transport moving
// mid-block, notes that restart the round and choose patterns, as CLAP notes and as MIDI.
#include "support/allocation_counter.h"
#include "support/clap_test_host.h"
#include "support/host_buffers.h"

#include <cmath>
#include <cstddef>

namespace zel::test {

struct BusyClapBlock final {
    static constexpr uint32_t kFrames = 2048;

    HostBuffers buffers{kFrames};

    BusyClapBlock() {
        for (auto* bus : {&buffers.input, &buffers.sidechain})
            for (auto& channel : bus->channels)
                for (size_t i = 0; i < channel.size(); ++i)
                    channel[i] = (i % 480 < 20) ? 0.9f : 0.01f * std::sin(0.05f * static_cast<float>(i));
        buffers.transport.tempo = 124.0;
        addEvents(buffers.events);
        // Room for everything the plug-in reports, so that recording it allocates nothing while counting.
        buffers.out.events.reserve(4096);
    }

    // The allocations of 50 such blocks, a flush of the same events, a reset and one more block. The plug-in
    // must be active and processing.
    long countAllocations(const clap_plugin* p, const clap_plugin_params* params) {
        const CountedAllocations counting;
        for (int block = 0; block < 50; ++block)
            p->process(p, &buffers.process);
        params->flush(p, buffers.events.get(), buffers.out.get());
        p->reset(p);
        p->process(p, &buffers.process);
        return counting.count();
    }

private:
    static void addEvents(InputEvents& events) {
        events.paramValue(0, 3, 5.0);
        events.paramValue(100, 8, 1.0);
        events.paramValue(400, 2, 80.0);
        events.paramValue(700, 6, 3.0);
        events.paramValue(900, 7, 0.0);
        events.paramValue(1200, 8, 2.0);
        events.paramValue(1500, 4, 3.0);
        events.paramValue(1800, 12, 1.0);
        events.paramValue(1900, 8, 3.0); // the MIDI trigger
        clap_event_transport change = makeTransport(
            CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, 90.0,
            7.0, 4.0);
        change.header.time = 1000;
        events.add(change);
        events.note(0, true, 60);
        events.note(50, true, 26);
        events.note(1400, true, 30);
        events.note(1400, false, 30);
        events.midi(1950, 0x90, 28, 100);
        events.note(2047, true, 61);
        events.paramValue(5000, 1, 30.0); // past the block's end
    }
};

} // namespace zel::test
