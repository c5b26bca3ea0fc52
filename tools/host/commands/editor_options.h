#pragma once
#include "tools/host/commands/session_setup.h"
#include "tools/host/transport.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel::host {

struct EditorOptions {
    std::string modulePath;
    std::optional<double> seconds; // else until the window is closed
    std::string untilPath;         // also closes once this file exists, when not empty
    std::optional<double> zoom;
    SessionSetup setup; // --state-in, --preset, --set
    std::string stateOutPath;
    // Play mode, with --play.
    std::string playPath;
    std::string sidechainPath;
    std::string outputPath;
    uint32_t blockSize = 256;
    TransportSettings transport;
    bool helpRequested = false;

    bool playing() const { return !playPath.empty(); }
};

// Throws UsageError for anything that does not make an editor command line.
EditorOptions parseEditorOptions(std::span<const std::string_view> arguments);

} // namespace zel::host
