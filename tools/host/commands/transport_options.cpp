/*
 * Handles the options that playing commands have in common and writes the results straight into
 * the caller's variables. A true result means the option's value has been consumed too, so the
 * caller moves on to its next word.
 */
#include "tools/host/commands/transport_options.h"

#include "tools/host/host_error.h"

#include <string>

namespace zel::host {

namespace {

constexpr long long kMaxBlock = 65536;
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 999.0;
constexpr double kMaxPosition = 1.0e7;

} // namespace

bool readTransportOption(Arguments& args, std::string_view argument, uint32_t& blockSize,
                         TransportSettings& transport) {
    if (argument == "--block") {
        blockSize = static_cast<uint32_t>(integerOption(argument, args.value(argument), 1, kMaxBlock));
    } else if (argument == "--tempo") {
        transport.tempo = numberOption(argument, args.value(argument), kMinTempo, kMaxTempo);
    } else if (argument == "--sig") {
        const std::string_view text = args.value(argument);
        const auto signature = parseTimeSignature(text);
        // The signature is stored only after it has parsed, so a bad one leaves the old setting
        // alone.
        if (!signature) {
            throw UsageError("--sig takes N/D such as 4/4 or 6/8, not '" + std::string(text) + "'");
        }
        transport.signature = *signature;
    } else if (argument == "--pos") {
        // The range is symmetric, so a song may start before beat zero.
        transport.startBeats = numberOption(argument, args.value(argument), -kMaxPosition, kMaxPosition);
    } else {
        return false;
    }
    return true;
}

} // namespace zel::host
