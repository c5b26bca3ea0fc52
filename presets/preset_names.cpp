/*
 * Maps between the names users see and the file names on disk. Typed names are reduced to
 * characters that can be copied to other file systems, while names of existing files are kept as
 * they are, with troublesome bytes written as "\xHH". presetFileOfName undoes exactly what
 * presetNameOfFile wrote, so a listed file can be found again whatever its bytes. A "User/" prefix
 * sets a user preset apart from a built-in of the same name and is never part of the file name.
 */
#include "presets/preset_names.h"

#include <algorithm>
#include <iterator>

namespace zel {
namespace {

// Characters that some file systems refuse in file names; dropped so a preset saved here can be
// copied anywhere.
constexpr std::string_view kForbiddenInFileNames = "<>:\"/\\|?*";

// Only printable ASCII passes, so both bytes of an "é" are dropped and "Café" becomes "Caf".
bool keepsInFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E && kForbiddenInFileNames.find(c) == std::string_view::npos;
}

bool isSpaceOrFullStop(char c) {
    return c == ' ' || c == '.';
}

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr size_t kEscapeLength = 4; // "\xHH"

// Takes both letter cases, though appendEscape writes capitals only; -1 means not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte a "\xHH" at the start of `text` stands for.
std::optional<char> escapedByte(std::string_view text) {
    if (text.size() < kEscapeLength || text[0] != '\\' || text[1] != 'x')
        return std::nullopt;
    const int high = hexValue(text[2]);
    const int low = hexValue(text[3]);
    if (high < 0 || low < 0)
        return std::nullopt;
    // For "\x2F" this is 2 * 16 + 15 = 47, a slash.
    return static_cast<char>(high * 16 + low);
}

void appendEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
size_t utf8Length(std::string_view text) {
    // The text must not be empty, since its first byte is read unchecked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range does the rest: after 0xE0 anything below 0xA0 is overlong, and
        // after 0xED anything above 0x9F is a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off by the end is not read past it.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!isContinuation(byte(i)))
            return 0;
    return length;
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string sanitizePresetName(std::string_view name) {
    std::string kept;
    kept.reserve(name.size());
    std::ranges::copy_if(name, std::back_inserter(kept), keepsInFileName);
    // Trimming follows the filter, which can bare new ends: "/ Lead." becomes " Lead." and then
    // "Lead". A name of nothing but dots ends up empty.
    while (!kept.empty() && isSpaceOrFullStop(kept.back()))
        kept.pop_back();
    const auto first = std::ranges::find_if_not(kept, isSpaceOrFullStop);
    kept.erase(kept.begin(), first);
    return kept;
}

std::string userListedName(std::string name, std::span<const FactoryPreset> builtIns) {
    const auto builtIn = [&](const FactoryPreset& preset) { return preset.name == name; };
    // An empty name stays empty, so callers can still test for it.
    if (!name.empty() && std::ranges::any_of(builtIns, builtIn))
        name.insert(0, kUserPresetPrefix);
    return name;
}

std::string savedPresetName(std::string_view typed, std::span<const FactoryPreset> builtIns) {
    // The prefix goes before sanitising, which would drop its slash and leave "UserBass". It
    // returns only if a built-in has the name.
    const bool prefixed = typed.starts_with(kUserPresetPrefix);
    return userListedName(sanitizePresetName(prefixed ? typed.substr(kUserPresetPrefix.size()) : typed),
                          builtIns);
}

std::string presetNameOfFile(std::string_view stem) {
    std::string name;
    name.reserve(stem.size());
    size_t i = 0;
    while (i < stem.size()) {
        const auto byte = static_cast<unsigned char>(stem[i]);
        if (byte >= 0x80) {
            const size_t length = utf8Length(stem.substr(i));
            if (length > 0) {
                name.append(stem.substr(i, length));
                i += length;
                continue;
            }
        }
        // A backslash is itself unless it would read as an escape.
        const bool ambiguous = byte == '\\' && escapedByte(stem.substr(i)).has_value();
        // A file literally named "\x41" is shown as "\x5Cx41"; unescaped, it would be read back as
        // "A". Malformed UTF-8 is escaped one byte at a time.
        if (byte >= 0x80 || isControl(byte) || ambiguous)
            appendEscape(name, byte);
        else
            name.push_back(stem[i]);
        ++i;
    }
    return name;
}

std::optional<std::string> presetFileOfName(std::string_view name) {
    if (name.starts_with(kUserPresetPrefix))
        name.remove_prefix(kUserPresetPrefix.size());
    std::string stem;
    stem.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        if (const std::optional<char> byte = escapedByte(name.substr(i))) {
            // The decoded byte is not scanned again, so a restored backslash cannot start another
            // escape.
            stem.push_back(*byte);
            i += kEscapeLength;
        } else {
            stem.push_back(name[i]);
            ++i;
        }
    }
    // Tested after decoding, so an escaped slash is refused like a plain one. The explicit length
    // 2 keeps the null character in the search set.
    if (stem.empty() || stem == "." || stem == ".." ||
        stem.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return std::nullopt;
    return stem;
}

} // namespace zel
