/*
 * Converts between UTF-8 and UTF-16 one code point at a time and copies UTF-16 into fixed arrays.
 * Malformed input does not stop a conversion: each bad piece yields a replacement character and
 * reading goes on behind it. The way to UTF-16 passes through the decoder, which lets no surrogate
 * out, so the units written are always well formed.
 */
#include "vst3/utf16.h"

#include <algorithm>
#include <cstdint>

namespace zel::vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point starting at text[i]; i moves past it.
char32_t decodeUtf8(std::string_view text, size_t& i) {
    // The caller must ensure i is inside the text. This byte is consumed even when it is bad, so
    // the caller's loop always advances.
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80)
        return lead;
    size_t extra = 0;
    char32_t c = 0;
    // The smallest code point that needs this sequence length; anything lower is an overlong form.
    // C0 80 decodes to 0, below 0x80, and is refused.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return kReplacement;
    }
    for (size_t k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it starts the next character: C3 41 gives U+FFFD
        // and then "A".
        if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c))
        return kReplacement;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void copyUtf16(std::u16string_view text, char16_t* destination, size_t capacity) {
    if (destination == nullptr || capacity == 0)
        return;
    size_t length = std::min(text.size(), capacity - 1);
    // Never half a surrogate pair.
    if (length > 0 && length < text.size() && isHighSurrogate(text[length - 1]))
        --length;
    text.copy(destination, length);
    destination[length] = u'\0';
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes; four bytes give
    // two units.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = decodeUtf8(utf8, i);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its lower ten DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string toUtf8(const char16_t* text, size_t capacity) {
    std::string out;
    if (text == nullptr)
        return out;
    for (size_t i = 0; i < capacity && text[i] != u'\0'; ++i) {
        char32_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate in the last place
        // counts as unpaired.
        if (isHighSurrogate(c) && i + 1 < capacity && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace zel::vst3
