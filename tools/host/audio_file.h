#pragma once
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::host {

// A whole file in memory as two channels. Mono files are duplicated to both; of files with more channels the
// first two are kept.
struct StereoAudio {
    double sampleRate = 0.0;
    int fileChannels = 0;
    // What the file's header promises, when it says; more than frames() when the file was cut short.
    std::optional<uint64_t> declaredFrames;
    // NaN and infinite samples in the kept channels; they are passed on as they are.
    uint64_t nonFiniteSamples = 0;
    std::vector<float> left;
    std::vector<float> right;

    size_t frames() const { return left.size(); }
};

// Anything libsndfile reads. Throws HostError naming the file when it cannot be read.
StereoAudio readStereoFile(const std::string& path);

// The libsndfile format for a file name: the container from the extension, with float samples where the
// container takes them, else 24-bit, else 16-bit, else the container's compressed encoding.
int outputFormatFor(const std::string& path);

// Writes interleaved stereo frames into a new file. Throws HostError when the file cannot be created or
// written.
class StereoFileWriter final {
public:
    StereoFileWriter(const std::string& path, double sampleRate);
    StereoFileWriter(const StereoFileWriter&) = delete;
    StereoFileWriter& operator=(const StereoFileWriter&) = delete;

    void write(const float* left, const float* right, size_t frames);
    // Flushes and closes; errors surface here rather than silently in the destructor.
    void close();

private:
    struct FileCloser {
        void operator()(SNDFILE* file) const;
    };

    std::string path_;
    std::unique_ptr<SNDFILE, FileCloser> file_;
    std::vector<float> interleaved_;
};

} // namespace zel::host
