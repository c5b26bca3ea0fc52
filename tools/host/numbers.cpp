/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale, so the
 * decimal sign is a point everywhere. Parsing trims blanks, drops one leading plus and accepts the
 * text only if it is consumed to its end; formatting writes into fixed stack buffers and falls
 * back to other text when a result does not fit.
 */
#include "tools/host/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zel::host {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A leading "+" is accepted on the command line ("--pos +2"), which from_chars alone would refuse.
std::string_view withoutPlus(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

// "12abc" fails because parsing ends early, and so does "1.5" read as an integer. Values out of
// range give nullopt as well. As a double, "inf" and "nan" do parse, so callers that need a finite
// number must check.
template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    text = withoutPlus(trim(text));
    if (text.empty()) {
        return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The result is a view into the caller's text and lives no longer than it. All-blank text gives an
// empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Changes ASCII letters only, so the bytes of UTF-8 characters pass through intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::optional<double> parseNumber(std::string_view text) {
    return parseWhole<double>(text);
}

std::optional<long long> parseInteger(std::string_view text) {
    return parseWhole<long long>(text);
}

std::string formatInteger(long long value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

std::string formatFixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    // Large values overflow the buffer in fixed notation: 1e70 with two decimals needs 74
    // characters, so it comes out as "1e+70".
    if (error != std::errc{}) {
        return formatShortest(value);
    }
    return std::string(buffer.data(), end);
}

std::string formatShortest(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

std::string formatDecibels(double linear) {
    // Written as a negation so that NaN is caught along with zero and negative values. A peak of
    // 0.5 gives "-6.02".
    if (!(linear > 0.0)) {
        return "-inf";
    }
    return formatFixed(20.0 * std::log10(linear), 2);
}

} // namespace zel::host
