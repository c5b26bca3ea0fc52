#pragma once
#include "pluginterfaces/base/ibstream.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zel::vst3 {

// The stream from where it stands to its end. Nothing for a null stream, one that reports a failure or a
// count it cannot have read, or one longer than kMaxStateTextBytes.
std::optional<std::string> readStreamText(Steinberg::IBStream* stream);
// False when the stream is null, fails or stops taking bytes before the text is written whole.
bool writeStreamText(Steinberg::IBStream* stream, std::string_view text);

} // namespace zel::vst3
