#include "parity/reference_render.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zel::test {
namespace {

constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlockFrames = 480;
constexpr size_t kBlocks = 200; // two seconds

// A parameter change at a frame of the session.
struct Automation {
    size_t frame;
    clap_id id;
    double value;
};

// Every kind of parameter moves: rates and timings (among them Free at a set speed), pattern switches now
// and at the next bar, the input trigger, and the mix and delta stages.
constexpr std::array<Automation, 14> kAutomation{{
    {0, 3, 5.0},
    {10'000, 2, 80.0},
    {14'500, 1, 30.0},
    {20'000, 6, 3.0},
    {26'000, 7, 0.0},
    {31'000, 6, 5.0},
    {40'000, 4, 1.0},
    {47'777, 8, 1.0},
    {55'000, 9, -30.0},
    {62'000, 8, 0.0},
    {66'000, 4, 3.0},
    {66'000, 5, 7.5},
    {78'000, 11, 60.0},
    {88'000, 12, 1.0},
}};

} // namespace

// Something for the trigger to find and for the shape to act on.
StereoBuffer referenceInput() {
    const size_t frames = kBlocks * kBlockFrames;
    StereoBuffer input = StereoBuffer::silence(frames);
    for (size_t i = 0; i < frames; ++i) {
        // A triangle, not a sine: the C libraries' sine functions differ in the last bit between systems, and
        // the input must be the same on both.
        const auto phase = static_cast<float>(i % 160) / 80.0f;
        const float tone = 0.25f * (phase < 1.0f ? 2.0f * phase - 1.0f : 3.0f - 2.0f * phase);
        const bool click = i % 4'800 < 24;
        input.left[i] = click ? 0.9f : tone;
        input.right[i] = click ? -0.8f : 0.5f * tone;
    }
    return input;
}

namespace {

void queueBlockAutomation(ModuleHost& host, size_t blockStart) {
    for (const Automation& change : kAutomation) {
        if (change.frame >= blockStart && change.frame < blockStart + kBlockFrames)
            host.queueParam(change.id, change.value, static_cast<uint32_t>(change.frame - blockStart));
    }
}

void append(StereoBuffer& to, const StereoBuffer& block) {
    to.left.insert(to.left.end(), block.left.begin(), block.left.end());
    to.right.insert(to.right.end(), block.right.begin(), block.right.end());
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::optional<ReferenceRender> renderReference(const char* modulePath, std::string& error) {
    ModuleHost host(modulePath);
    if (!host.create() || !host.activate(kSampleRate, kBlockFrames)) {
        error = host.error();
        return std::nullopt;
    }
    host.transport.playing = true;
    host.transport.tempo = 124.0;
    host.locate(0.75);

    const StereoBuffer input = referenceInput();
    ReferenceRender render{StereoBuffer::silence(0), {}};
    for (size_t start = 0; start < input.frames(); start += kBlockFrames) {
        queueBlockAutomation(host, start);
        append(render.output, host.process(input.slice(start, kBlockFrames)));
    }
    const std::optional<std::string> state = host.saveState();
    if (!state) {
        error = "the state could not be saved";
        return std::nullopt;
    }
    render.state = *state;
    return render;
}

bool writeReference(const ReferenceRender& render, const std::string& folder) {
    std::ofstream samples(folder + "/output.f32", std::ios::binary);
    for (const std::vector<float>* channel : {&render.output.left, &render.output.right})
        samples.write(reinterpret_cast<const char*>(channel->data()),
                      static_cast<std::streamsize>(channel->size() * sizeof(float)));
    std::ofstream state(folder + "/state.txt", std::ios::binary);
    state << render.state;
    return samples.good() && state.good();
}

std::optional<ReferenceRender> readReference(const std::string& folder) {
    const std::string bytes = readAll(folder + "/output.f32");
    if (bytes.empty() || bytes.size() % (2 * sizeof(float)) != 0)
        return std::nullopt;
    const size_t frames = bytes.size() / (2 * sizeof(float));
    ReferenceRender render{StereoBuffer::silence(frames), readAll(folder + "/state.txt")};
    std::memcpy(render.output.left.data(), bytes.data(), frames * sizeof(float));
    std::memcpy(render.output.right.data(), bytes.data() + frames * sizeof(float), frames * sizeof(float));
    return render;
}

} // namespace zel::test
