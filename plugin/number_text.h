#pragma once
#include <string>

namespace zel {

// printf-style number texts that never depend on the process locale.
// "%.<decimals>f"
void appendFixed(std::string& out, double x, int decimals);
std::string fixedText(double x, int decimals);
// A frequency: "%.2f Hz" below 0.995 Hz, "%.1f Hz" below 9.95 Hz, "%.0f Hz" while that rounds below 1000,
// then "%.2f kHz". Slow rates keep the digits that tell them apart.
std::string hertzText(double hz);
// "%0<width>d"
std::string paddedInteger(int value, int width);
// "%0<width>x"
std::string paddedHex(unsigned value, int width);

} // namespace zel
