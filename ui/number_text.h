#pragma once
#include <string>

namespace zel::ui {

// printf-style number texts for the editor that never depend on the process locale.
// "%.<decimals>f"
void appendFixed(std::string& out, double x, int decimals);
std::string fixedText(double x, int decimals);
// "%0<width>d"
std::string paddedInteger(int value, int width);
// "%0<width>x"
std::string paddedHex(unsigned value, int width);

} // namespace zel::ui
