// The host's "clap.state": the core's state text through the host's streams.
#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"
#include "plugin/state_text.h"

#include <algorithm>
#include <array>
#include <string>

namespace zel {

namespace {

constexpr int64_t kStreamChunk = 4096;

} // namespace

bool ClapPlugin::stateSave(const clap_plugin* plugin, const clap_ostream* stream) noexcept {
    if (stream == nullptr || stream->write == nullptr)
        return false;
    // Building the text allocates, and an exception must not leave a noexcept function.
    return orFailure(false, [&] {
        const std::string text = fromClap(plugin)->core.stateText();
        size_t written = 0;
        while (written < text.size()) {
            // The host may take less than it is offered: 10000 bytes at 4096 a call go out in
            // three writes.
            const int64_t n = stream->write(stream, text.data() + written, text.size() - written);
            if (n <= 0)
                return false;
            // Limited to what was offered, so a larger answer cannot push the offset past the
            // text.
            written += std::min(static_cast<size_t>(n), text.size() - written);
        }
        return true;
    });
}

bool ClapPlugin::stateLoad(const clap_plugin* plugin, const clap_istream* stream) noexcept {
    if (stream == nullptr || stream->read == nullptr)
        return false;
    return orFailure(false, [&] {
        std::string text;
        std::array<char, kStreamChunk> chunk;
        for (;;) {
            const int64_t n = stream->read(stream, chunk.data(), chunk.size());
            if (n < 0)
                return false;
            // Zero marks the end of the stream; a short read is simply followed by another.
            if (n == 0)
                break;
            const size_t got = std::min(static_cast<size_t>(n), chunk.size());
            // Checked before appending, so an endless stream cannot grow the text past the limit.
            if (text.size() + got > kMaxStateTextBytes)
                return false;
            text.append(chunk.data(), got);
        }
        // The core sees the text only once the stream has ended without an error.
        return fromClap(plugin)->core.loadStateText(text);
    });
}

} // namespace zel
