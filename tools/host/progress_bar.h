#pragma once
#include <cstdint>

namespace zel::host {

// A one-line bar on stderr, redrawn in place whenever the whole percentage changes.
class ProgressBar final {
public:
    ProgressBar(uint64_t total, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(uint64_t done);
    // Clears the bar so that later output starts on a clean line.
    void finish();

    // A bar is worth showing only on a terminal and for files long enough to wait for.
    static bool wanted(uint64_t frames, double sampleRate);

private:
    uint64_t total_;
    bool enabled_;
    int shownPercent_ = -1;
};

} // namespace zel::host
