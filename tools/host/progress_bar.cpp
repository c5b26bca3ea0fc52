/*
 * Draws a percentage bar on stderr, writing only when the shown number changes.
 */
#include "tools/host/progress_bar.h"

#include "tools/host/numbers.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace zel::host {

namespace {

constexpr int kBarWidth = 40;
constexpr double kMinimumSeconds = 10.0;

void writeError(const std::string& text) {
    // A short line on a terminal; a failed write only loses the bar.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace

// A total of zero disables the bar, which keeps update from dividing by zero.
ProgressBar::ProgressBar(uint64_t total, bool enabled) : total_(total), enabled_(enabled && total > 0) {}

ProgressBar::~ProgressBar() {
    finish();
}

bool ProgressBar::wanted(uint64_t frames, double sampleRate) {
    // At 48000 Hz a bar needs more than 480000 frames.
    return isatty(STDERR_FILENO) == 1 && static_cast<double>(frames) > kMinimumSeconds * sampleRate;
}

void ProgressBar::update(uint64_t done) {
    if (!enabled_) {
        return;
    }
    // Clamping holds the result at 100 or below: 450 of 1200 gives 37 %, which fills 14 of the 40
    // cells.
    const int percent = static_cast<int>(std::min<uint64_t>(done, total_) * 100 / total_);
    if (percent == shownPercent_) {
        return;
    }
    shownPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    std::string line = "\r[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarWidth - filled), ' ');
    line += "] " + formatInteger(percent) + " %";
    writeError(line);
}

void ProgressBar::finish() {
    if (!enabled_ || shownPercent_ < 0) {
        return;
    }
    // The widest line is 48 characters: brackets, 40 cells and " 100 %". Blanks overwrite it
    // before the cursor returns.
    writeError("\r" + std::string(kBarWidth + 8, ' ') + "\r");
    // Makes the destructor's own call do nothing after an explicit finish.
    enabled_ = false;
}

} // namespace zel::host
