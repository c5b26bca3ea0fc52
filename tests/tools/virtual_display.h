#pragma once
// An X server of the tests' own (Xvfb), so editor tests run without a desktop.

#include <string>
#include <sys/types.h>

namespace zel::test {

class VirtualDisplay final {
public:
    // Starts Xvfb on a free display; available() is false when Xvfb is missing or would not start.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool available() const { return pid_ > 0; }
    // "DISPLAY=:N", to put before a tool's command line.
    std::string environment() const { return "DISPLAY=:" + std::to_string(number_); }
    const std::string& problem() const { return problem_; }

private:
    bool tryStart(int number);

    pid_t pid_ = -1;
    int number_ = -1;
    std::string problem_;
};

} // namespace zel::test
