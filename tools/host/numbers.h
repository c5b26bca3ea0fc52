#pragma once
#include <optional>
#include <string>
#include <string_view>

// Numbers read from the command line and written in reports never depend on the process locale.
namespace zel::host {

std::string_view trim(std::string_view text);
std::string lowerCase(std::string_view text);

// The whole text (blanks around it allowed) must be one decimal number.
std::optional<double> parseNumber(std::string_view text);
std::optional<long long> parseInteger(std::string_view text);

std::string formatInteger(long long value);
// Fixed notation with the given number of decimals.
std::string formatFixed(double value, int decimals);
// The shortest text that reads back to the same value.
std::string formatShortest(double value);
// A linear peak as dBFS with two decimals, "-inf" for silence.
std::string formatDecibels(double linear);

} // namespace zel::host
