#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zel::vst3 {

// VST3 passes its texts as UTF-16 in fixed arrays. Both directions stop at a whole character: a text that
// does not fit is cut before the first character that would not, and always ends with a 0.
void copyUtf16(std::u16string_view text, char16_t* destination, size_t capacity);
std::u16string toUtf16(std::string_view utf8);
// Reads up to the first 0 or `capacity` units; unpaired surrogates and bad bytes become U+FFFD.
std::string toUtf8(const char16_t* text, size_t capacity);

} // namespace zel::vst3
