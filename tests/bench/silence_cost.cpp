// What an instance fed silence costs its host, for an instruction counter such as callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*feedSilence*'
//       build/release/tests/bench/silence_cost MODULE [awake|sleeping|sound] [seconds]
// (one command line).
// "awake" calls the plug-in for every block, as a host that ignores its process status does; "sleeping"
// stops calling it once a block of silence came back CONTINUE_IF_NOT_QUIET, as a host that sleeps quiet
// plug-ins does. Blocks are 512 frames at 48 kHz with the host playing at 120 BPM.
#include "support/module_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

// Kept out of line so the counter can switch itself on around this function only.
[[gnu::noinline]] uint64_t feedSilence(zel::test::ModuleHost& host, uint64_t blocks, bool sleeping,
                                       float level) {
    const zel::test::StereoBuffer silence = zel::test::StereoBuffer::constant(kBlock, level);
    uint64_t calls = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        if (sleeping && host.lastStatus() == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET)
            break;
        host.process(silence);
        ++calls;
    }
    return calls;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: silence_cost MODULE [awake|sleeping|sound] [seconds]\n");
        return 2;
    }
    const std::string_view mode = argc > 2 ? argv[2] : "awake";
    const bool sleeping = mode == "sleeping";
    // "sound": a steady level instead of silence, for what the search for silence costs when there is none.
    const float level = mode == "sound" ? 0.5f : 0.0f;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    zel::test::ModuleHost host(argv[1]);
    if (!host.create() || !host.activate(kRate)) {
        std::fprintf(stderr, "silence_cost: %s\n", host.error().c_str());
        return 1;
    }
    host.transport.playing = true;
    const auto blocks = static_cast<uint64_t>(seconds * kRate / kBlock);
    const uint64_t calls = feedSilence(host, blocks, sleeping, level);
    std::printf("%s: %llu of %llu blocks processed\n", std::string(mode).c_str(),
                static_cast<unsigned long long>(calls), static_cast<unsigned long long>(blocks));
    return 0;
}
