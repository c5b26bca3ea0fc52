/*
 * Owns the audio memory handed to a plug-in for each block. Samples, channel pointers and port
 * records form three linked layers, built once by the constructor for inputs and again for
 * outputs. Callers fill channels through input(), pass the records on, then read output().
 */
#pragma once
#include <clap/audio-buffer.h>

#include <cstdint>
#include <vector>

namespace zel::host {

// Separate (not in-place) 32-bit buffers for every channel of every audio port, sized for the largest block.
class ProcessBuffers final {
public:
    ProcessBuffers(const std::vector<uint32_t>& inputChannels, const std::vector<uint32_t>& outputChannels,
                   uint32_t maxFrames);
    // A copy's pointers would still aim at the original's samples, so copying is ruled out.
    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;

    uint32_t maxFrames() const { return maxFrames_; }
    uint32_t inputPorts() const { return static_cast<uint32_t>(inputs_.size()); }
    uint32_t outputPorts() const { return static_cast<uint32_t>(outputs_.size()); }
    // Port and channel indexes are not range-checked here or below; callers stay within the port
    // and channel counts.
    uint32_t inputChannels(uint32_t port) const { return inputs_[port].channel_count; }
    uint32_t outputChannels(uint32_t port) const { return outputs_[port].channel_count; }

    float* input(uint32_t port, uint32_t channel) { return inputs_[port].data32[channel]; }
    const float* output(uint32_t port, uint32_t channel) const { return outputs_[port].data32[channel]; }

    // Zeroes every input channel, so ports the caller does not feed carry silence.
    void clearInputs();

    const clap_audio_buffer* clapInputs() const { return inputs_.data(); }
    clap_audio_buffer* clapOutputs() { return outputs_.data(); }

private:
    static void build(const std::vector<uint32_t>& channels, uint32_t maxFrames, std::vector<float>& samples,
                      std::vector<float*>& pointers, std::vector<clap_audio_buffer>& buffers);

    // Frames reserved per channel, the upper limit for a block.
    uint32_t maxFrames_;
    std::vector<float> inputSamples_;
    std::vector<float> outputSamples_;
    // One entry per channel, pointing into the samples; the port records point into this list in
    // turn.
    std::vector<float*> inputPointers_;
    std::vector<float*> outputPointers_;
    std::vector<clap_audio_buffer> inputs_;
    std::vector<clap_audio_buffer> outputs_;
};

} // namespace zel::host
