#pragma once
#include <string>

namespace zel {

// printf-style number texts that never depend on the process locale.
// "%.<decimals>f"
void appendFixed(std::string& out, double x, int decimals);
std::string fixedText(double x, int decimals);
// "%0<width>d"
std::string paddedInteger(int value, int width);
// "%0<width>x"
std::string paddedHex(unsigned value, int width);

} // namespace zel
