/*
 * Builds number texts with std::to_chars, which ignores the locale. Fixed-point texts all go
 * through appendFixed, while integers and hex numbers share one zero-padding helper.
 */
#include "plugin/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zel {
namespace {

// Where the rounded text would gain a digit before the point, one decimal less keeps the width.
constexpr double kTwoDecimalsBelowHz = 0.995;
constexpr double kOneDecimalBelowHz = 9.95;
constexpr double kKilohertz = 1000.0;

// The minus sign counts toward the width and stands before the zeros: -5 at width 4 gives "-005".
// Longer numbers are not cut.
std::string padded(const char* first, const char* last, bool negative, int width) {
    const std::string digits(first, last);
    const int missing = width - static_cast<int>(digits.size()) - (negative ? 1 : 0);
    std::string result = negative ? "-" : "";
    if (missing > 0) {
        result.append(static_cast<size_t>(missing), '0');
    }
    return result + digits;
}

} // namespace

void appendFixed(std::string& out, double x, int decimals) {
    if (!std::isfinite(x)) {
        out += std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
        return;
    }
    // The largest double has 309 digits before the point, leaving room for a sign and 89 decimals;
    // a text that does not fit adds nothing.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    if (result.ec == std::errc{}) {
        out.append(buffer, result.ptr);
    }
}

std::string fixedText(double x, int decimals) {
    std::string out;
    appendFixed(out, x, decimals);
    return out;
}

std::string hertzText(double hz) {
    if (hz < kTwoDecimalsBelowHz)
        return fixedText(hz, 2) + " Hz";
    if (hz < kOneDecimalBelowHz)
        return fixedText(hz, 1) + " Hz";
    // Rounding first makes 999.5 read "1.00 kHz" and not "1000 Hz".
    if (std::round(hz) < kKilohertz)
        return fixedText(hz, 0) + " Hz";
    return fixedText(hz / kKilohertz, 2) + " kHz";
}

std::string paddedInteger(int value, int width) {
    char buffer[16];
    // Negating as unsigned also works for the lowest int, whose magnitude no int can hold.
    const unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    return padded(buffer, result.ptr, value < 0, width);
}

std::string paddedHex(unsigned value, int width) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return padded(buffer, result.ptr, false, width);
}

} // namespace zel
