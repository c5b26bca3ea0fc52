/*
 * Writes parameter values, numbers and texts as lines of "key=value" and reads them back. Reading
 * takes the lines one by one, so one that cannot be understood is skipped and the rest still load.
 * The key decides where a value goes: the text prefix is tested first, then the parameter keys,
 * and a number that matches neither is collected for the caller.
 */
#include "plugin/state_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace zel {

namespace {

// "%.17g" of any double fits: sign, 17 digits, point, "e-308".
constexpr size_t kNumberBufferSize = 32;
// Seventeen significant digits tell any two doubles apart; 0.1 is written as 0.10000000000000001.
constexpr int kRoundTripDigits = 17;

void appendNumberLine(std::string& out, std::string_view key, double value) {
    out.append(key);
    out.push_back('=');
    out.append(formatStateNumber(value));
    out.push_back('\n');
}

void appendParamLines(std::string& out, const ParamValues& values) {
    for (const ParamDescriptor& d : values.descriptors())
        appendNumberLine(out, d.key, values.paramValue(d.id));
}

const ParamDescriptor* paramWithKey(const ParamValues& values, std::string_view key) {
    for (const ParamDescriptor& d : values.descriptors())
        if (d.key == key)
            return &d;
    return nullptr;
}

void readLine(std::string_view line, ParamValues& values, std::vector<NumberEntry>& numbers,
              std::vector<TextEntry>* texts) {
    // Accepts text whose lines end in a carriage return and line feed, as the split was made at
    // the line feed alone.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // Splits at the first equals sign, so a value may contain more of them but a key may not.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // Decided before the number is parsed, so a text that looks like a number stays a text.
    if (key.starts_with(kTextKeyPrefix)) {
        if (texts != nullptr)
            texts->push_back({std::string(key.substr(kTextKeyPrefix.size())), std::string(value)});
        return;
    }
    const std::optional<double> number = readStateNumber(value);
    if (!number)
        return;
    // When a key is repeated, a parameter ends on the last value that was accepted, while an
    // unknown key adds an entry each time.
    if (const ParamDescriptor* d = paramWithKey(values, key))
        values.setParamValue(d->id, *number);
    else
        numbers.push_back({std::string(key), *number});
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The power of ten of a literal's exponent, saturated: "e99999999999999999999" is as far out as "e9999".
long exponentOf(std::string_view tail) {
    constexpr long kSaturated = 100000;
    if (tail.empty() || (tail.front() != 'e' && tail.front() != 'E'))
        return 0;
    tail.remove_prefix(1);
    const bool negative = !tail.empty() && tail.front() == '-';
    if (!tail.empty() && (tail.front() == '-' || tail.front() == '+'))
        tail.remove_prefix(1);
    long exponent = 0;
    // Limiting at each digit keeps the sum from overflowing: the largest intermediate value is
    // 100000 * 10 + 9, which fits even a 32-bit long.
    for (; !tail.empty() && isDigit(tail.front()); tail.remove_prefix(1))
        exponent = std::min(kSaturated, exponent * 10 + (tail.front() - '0'));
    return negative ? -exponent : exponent;
}

// For a literal beyond a double's range: whether it lies above the largest double (else below the smallest).
// The power of ten of its first significant digit decides, since doubles span 10^-324 to 10^308.
bool literalOverflows(std::string_view literal) {
    if (literal.starts_with('-'))
        literal.remove_prefix(1);
    const size_t mantissaEnd = std::min(literal.find_first_of("eE"), literal.size());
    const std::string_view mantissa = literal.substr(0, mantissaEnd);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // Leading zeros and the point are skipped, as they do not set the size; a mantissa of zeros
    // alone cannot overflow.
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return false;
    // "123.4" has its point at 3 and first digit at 0, giving 2; "0.005" has them at 1 and 4,
    // giving -3.
    const long power = first < point ? static_cast<long>(point - first) - 1
                                     : static_cast<long>(point) - static_cast<long>(first);
    // The sign is enough because the literal is known to be out of range: "0.001e400" gives -3 +
    // 400 = 397, too large, and "1e-400" gives -400, too small.
    return power + exponentOf(literal.substr(mantissaEnd)) > 0;
}

} // namespace

std::string formatStateNumber(double x) {
    char buffer[kNumberBufferSize];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, kRoundTripDigits);
    // to_chars writes no terminator, so the length comes from its end pointer; a failure gives an
    // empty string.
    return std::string(buffer, result.ec == std::errc{} ? result.ptr : buffer);
}

std::optional<double> readStateNumber(std::string_view value) {
    double number = 0.0;
    const auto result =
        std::from_chars(value.data(), value.data() + value.size(), number, std::chars_format::general);
    // from_chars leaves the number untouched here, so the text itself must show the direction:
    // "-1e999" gives minus infinity and "1e-999" gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view literal(value.data(), static_cast<size_t>(result.ptr - value.data()));
        const double magnitude = literalOverflows(literal) ? std::numeric_limits<double>::infinity() : 0.0;
        return literal.starts_with('-') ? -magnitude : magnitude;
    }
    if (result.ec != std::errc{} || std::isnan(number))
        return std::nullopt;
    return number;
}

// The key is written as it stands, so it must not contain an equals sign or a line break.
void appendTextLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back('=');
    for (char c : value)
        if (c != '\n' && c != '\r')
            out.push_back(c);
    out.push_back('\n');
}

std::string writeStateText(const ParamValues& values, std::span<const NumberEntry> numbers,
                           std::span<const TextEntry> texts) {
    std::string out(kStateHeader);
    out.push_back('\n');
    appendParamLines(out, values);
    for (const NumberEntry& n : numbers)
        appendNumberLine(out, n.key, n.value);
    for (const TextEntry& t : texts) {
        std::string key(kTextKeyPrefix);
        key.append(t.key);
        appendTextLine(out, key, t.value);
    }
    return out;
}

bool readStateText(std::string_view text, ParamValues& values, std::vector<NumberEntry>& numbers,
                   std::vector<TextEntry>* texts) {
    // Only the header's own characters are compared, so a later version digit still reads.
    if (!text.starts_with(kStateHeader))
        return false;
    // Unlike the numbers, the texts are appended to whatever the caller's vector already holds.
    // Parameters the text does not name keep their values.
    numbers.clear();
    size_t lineEnd = text.find('\n');
    while (lineEnd != std::string_view::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = text.find('\n', start);
        // A last line without a line feed is still read; after a final line feed the remaining
        // line is empty and readLine ignores it.
        const size_t length = lineEnd == std::string_view::npos ? text.size() - start : lineEnd - start;
        readLine(text.substr(start, length), values, numbers, texts);
    }
    return true;
}

std::string escapeStateText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Doubling the backslash keeps a backslash followed by the letter n distinct from an
        // escaped line feed.
        if (c == '\\')
            out.append("\\\\");
        else if (c == '\n')
            out.append("\\n");
        else if (c != '\r')
            out.push_back(c);
    }
    return out;
}

std::string unescapeStateText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        ++i;
        out.push_back(text[i] == 'n' ? '\n' : text[i]);
    }
    return out;
}

} // namespace zel
