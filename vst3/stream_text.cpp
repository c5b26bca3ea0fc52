/*
 * Moves whole texts through a host's byte stream, whose calls may transfer fewer bytes than asked.
 * Both directions therefore loop on the count the stream reports, and check that count before
 * using it.
 */
#include "vst3/stream_text.h"

#include "plugin/state_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zel::vst3 {

namespace {

constexpr Steinberg::int32 kChunk = 4096;

} // namespace

std::optional<std::string> readStreamText(Steinberg::IBStream* stream) {
    if (stream == nullptr)
        return std::nullopt;
    std::string text;
    std::array<char, kChunk> chunk;
    for (;;) {
        // Starts at 0, so a stream that leaves the count unset is taken as having given nothing.
        Steinberg::int32 n = 0;
        const Steinberg::tresult result = stream->read(chunk.data(), kChunk, &n);
        // Hosts differ at the end: some answer true with no bytes, some false.
        if ((result != Steinberg::kResultOk && result != Steinberg::kResultFalse) || n < 0 || n > kChunk)
            return std::nullopt;
        // Checked before appending, so the text never grows past the limit; exactly the limit is
        // still accepted.
        if (text.size() + static_cast<size_t>(n) > kMaxStateTextBytes)
            return std::nullopt;
        text.append(chunk.data(), static_cast<size_t>(n));
        // A short read alone is not the end. Bytes that come with kResultFalse have already been
        // kept above.
        if (n == 0 || result == Steinberg::kResultFalse)
            return text;
    }
}

bool writeStreamText(Steinberg::IBStream* stream, std::string_view text) {
    if (stream == nullptr)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const auto request =
            static_cast<Steinberg::int32>(std::min<size_t>(text.size() - written, INT32_MAX));
        Steinberg::int32 n = 0;
        // The interface takes a non-const buffer although it only reads it.
        const Steinberg::tresult result =
            stream->write(const_cast<char*>(text.data() + written), request, &n);
        // A count of 0 would loop forever, and one above the request would carry written past the
        // text. Bytes accepted before a failure stay in the stream.
        if (result != Steinberg::kResultOk || n <= 0 || n > request)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace zel::vst3
