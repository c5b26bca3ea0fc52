#pragma once
#include "tools/host/commands/session_setup.h"
#include "tools/host/transport.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel::host {

struct RenderOptions {
    std::string modulePath;
    std::string inputPath;
    std::string outputPath;
    std::optional<double> sampleRate; // else the input file's
    uint32_t blockSize = 256;
    TransportSettings transport;
    SessionSetup setup; // --state-in, --preset, --set
    std::string sidechainPath;
    std::string stateOutPath;
    double tailSeconds = 0.0;
    bool helpRequested = false;
};

// Throws UsageError for anything that does not make a render command line.
RenderOptions parseRenderOptions(std::span<const std::string_view> arguments);

} // namespace zel::host
