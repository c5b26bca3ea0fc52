#pragma once
#include "pluginterfaces/base/ibstream.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zel::vst3 {

// A saved state is a few kilobytes; a stream that goes on past this is not one of ours.
inline constexpr size_t kMaxStreamBytes = size_t{64} << 20;

// The stream from where it stands to its end. Nothing for a null stream, one that reports a failure or a
// count it cannot have read, or one longer than kMaxStreamBytes.
std::optional<std::string> readStreamText(Steinberg::IBStream* stream);
// False when the stream is null, fails or stops taking bytes before the text is written whole.
bool writeStreamText(Steinberg::IBStream* stream, std::string_view text);

} // namespace zel::vst3
