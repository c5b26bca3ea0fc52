#pragma once
#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::vst3 {

// VST3 passes its texts as UTF-16 in fixed arrays of the SDK's 16-bit unit (char16_t here, wchar_t with
// MinGW). A text that does not fit is cut before the first character that would not, and always ends with
// a 0; unpaired surrogates and bad bytes become U+FFFD.
using Utf16 = std::basic_string<Steinberg::char16>;
using Utf16View = std::basic_string_view<Steinberg::char16>;

void copyUtf16(Utf16View text, Steinberg::char16* destination, size_t capacity);
Utf16 toUtf16(std::string_view utf8);
// UTF-8 straight into a fixed array.
void copyUtf16(std::string_view utf8, Steinberg::char16* destination, size_t capacity);
// Reads up to the first 0 or `capacity` units.
std::string toUtf8(const Steinberg::char16* text, size_t capacity);

} // namespace zel::vst3
