#pragma once
// Runs the built command-line tools as a user would and reads what they wrote.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

struct ToolRun {
    bool exited = false; // false when the tool died from a signal
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with the arguments, each passed as one word; `environment` is prefixed as "NAME=value".
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& environment = {});

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<float> samples; // interleaved
};

// frames is -1 when the file cannot be read.
WavData readWav(const std::filesystem::path& path);
void writeWav(const std::filesystem::path& path, int sampleRate, int channels,
              const std::vector<float>& samples);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

int lineCount(const std::string& text);

// The host's closing line: "peak in X dBFS, peak out Y dBFS, N frames, T s, Rx real time" and a line feed.
struct RenderSummary {
    std::string peakIn; // as printed, e.g. "-6.02" or "-inf"
    std::string peakOut;
    int64_t frames = 0;
    double seconds = 0.0;
    double speed = 0.0;
};

// Empty when the text is not exactly one such line.
std::optional<RenderSummary> parseSummary(const std::string& text);

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace zel::test
