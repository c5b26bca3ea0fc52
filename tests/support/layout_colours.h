#pragma once
// The colours the editor's screenshots are checked for, on every platform, written out here rather than taken
// from the theme so that a changed theme shows as a failure.
namespace zel::test {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground{18, 17, 16};
constexpr Rgb kSection{27, 25, 23};
constexpr Rgb kLine{47, 43, 40};
constexpr Rgb kAccent{0xd4, 0xbd, 0xff};

} // namespace zel::test
