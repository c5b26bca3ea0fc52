#pragma once
#include <algorithm>
#include <concepts>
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

// The SDK's UTF-16 unit is wchar_t on Windows (two bytes there): the same texts through a copy, so that no
// array is read through a pointer of another type.
template <class Unit>
concept OtherUtf16Unit = sizeof(Unit) == sizeof(char16_t) && !std::same_as<Unit, char16_t>;

template <OtherUtf16Unit Unit>
void copyUtf16(std::u16string_view text, Unit* destination, size_t capacity) {
    std::u16string units(capacity, u'\0');
    copyUtf16(text, units.data(), capacity);
    std::transform(units.begin(), units.end(), destination, [](char16_t c) { return static_cast<Unit>(c); });
}

template <OtherUtf16Unit Unit>
std::string toUtf8(const Unit* text, size_t capacity) {
    std::u16string units;
    for (size_t i = 0; text != nullptr && i < capacity && text[i] != 0; ++i)
        units += static_cast<char16_t>(text[i]);
    return toUtf8(units.c_str(), units.size() + 1);
}

} // namespace zel::vst3
