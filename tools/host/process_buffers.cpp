/*
 * Allocates the sample storage for inputs and outputs and links it into the port records CLAP
 * reads.
 */
#include "tools/host/process_buffers.h"

#include <algorithm>
#include <numeric>

namespace zel::host {

ProcessBuffers::ProcessBuffers(const std::vector<uint32_t>& inputChannels,
                               const std::vector<uint32_t>& outputChannels, uint32_t maxFrames)
    : maxFrames_(maxFrames) {
    build(inputChannels, maxFrames, inputSamples_, inputPointers_, inputs_);
    build(outputChannels, maxFrames, outputSamples_, outputPointers_, outputs_);
}

void ProcessBuffers::clearInputs() {
    std::fill(inputSamples_.begin(), inputSamples_.end(), 0.0f);
}

void ProcessBuffers::build(const std::vector<uint32_t>& channels, uint32_t maxFrames,
                           std::vector<float>& samples, std::vector<float*>& pointers,
                           std::vector<clap_audio_buffer>& buffers) {
    const size_t total = std::accumulate(channels.begin(), channels.end(), size_t{0});
    // Channels lie one after another in a single block. Ports of 2 and 1 channels with 512 frames
    // take 1536 samples; the pointers start at 0, 512 and 1024, and the second port's data32
    // begins at the third pointer.
    samples.assign(total * maxFrames, 0.0f);
    // Both vectors get their final size before addresses into them are taken, since a later
    // reallocation would leave those addresses dangling.
    pointers.resize(total);
    for (size_t i = 0; i < total; ++i) {
        pointers[i] = samples.data() + i * maxFrames;
    }
    buffers.clear();
    size_t first = 0;
    for (const uint32_t count : channels) {
        clap_audio_buffer buffer{};
        buffer.data32 = count > 0 ? pointers.data() + first : nullptr;
        buffer.data64 = nullptr;
        buffer.channel_count = count;
        buffer.latency = 0;
        buffer.constant_mask = 0;
        buffers.push_back(buffer);
        first += count;
    }
}

} // namespace zel::host
