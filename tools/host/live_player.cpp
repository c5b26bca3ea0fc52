/*
 * Plays an input and an optional sidechain through a plug-in at real-time pace on a dedicated
 * thread. start activates the session and launches play, which waits for each block's due time,
 * feeds the ports and processes until a stop request or a failure; stop joins that thread before
 * it deactivates. Played samples cross between the threads through a ring, which keepOutput fills
 * on the audio thread and drainOutput empties into a file writer.
 */
#include "tools/host/live_player.h"

#include <algorithm>
#include <chrono>

namespace zel::host {

namespace {

// About 1.4 s at 48 kHz: the main thread drains every few milliseconds.
constexpr size_t kRingFrames = size_t{1} << 16;
// A plug-in that falls this far behind the clock is not made to catch up in a burst.
constexpr double kMaxLateSeconds = 0.25;

using Clock = std::chrono::steady_clock;

// The cast truncates to whole clock ticks. play converts the total elapsed time afresh for each
// block, so the loss does not add up.
Clock::duration secondsToDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

LivePlayer::LivePlayer(PluginSession& session, const PortLayout& layout, const StereoAudio& input,
                       const std::optional<StereoAudio>& sidechain, const LivePlayOptions& options)
    : session_(session), input_(input), sidechain_(sidechain), options_(options),
      buffers_(layout.inputs, layout.outputs, options.blockSize) {
    // Sizing the ring here spares the audio thread any allocation for it.
    if (options_.keepOutput) {
        ringLeft_.assign(kRingFrames, 0.0f);
        ringRight_.assign(kRingFrames, 0.0f);
    }
}

LivePlayer::~LivePlayer() {
    stop();
}

void LivePlayer::start() {
    // Activation comes first because play starts processing as soon as the thread runs. Assigning
    // to a std::thread that is still joinable terminates the program, so a second start needs a
    // stop in between.
    session_.activate(options_.sampleRate, 1, options_.blockSize);
    stopRequested_.store(false);
    thread_ = std::thread([this] { play(); });
}

void LivePlayer::stop() {
    if (thread_.joinable()) {
        stopRequested_.store(true);
        thread_.join();
    }
    // The audio thread has been joined by now, so no process call can overlap the deactivation.
    session_.deactivate();
}

void LivePlayer::play() noexcept {
    // Declared first so that starting, processing and stopping all happen in the audio role.
    const AudioRoleScope audio;
    if (!session_.tryStartProcessing()) {
        failed_.store(true);
        return;
    }
    Clock::time_point start = Clock::now();
    uint64_t frame = 0;
    while (!stopRequested_.load()) {
        const double elapsed = static_cast<double>(frame) / options_.sampleRate;
        const Clock::time_point due = start + secondsToDuration(elapsed);
        const Clock::time_point now = Clock::now();
        // Moves the time origin so that the current block is due now. At 48 kHz, frame 48000 is
        // due 1.0 s after start; reached at 1.4 s it is 0.4 s late, so start becomes now - 1.0 s
        // and the next block waits its normal turn.
        if (now - due > secondsToDuration(kMaxLateSeconds)) {
            start = now - secondsToDuration(elapsed);
        } else {
            std::this_thread::sleep_until(due);
        }
        if (!processBlock(frame)) {
            failed_.store(true);
            // Leaves only the loop, because processing did start and stopProcessing still has to
            // run.
            break;
        }
        frame += options_.blockSize;
        framesPlayed_.store(frame);
    }
    session_.stopProcessing();
}

bool LivePlayer::processBlock(uint64_t frame) noexcept {
    buffers_.clearInputs();
    if (buffers_.inputPorts() > kMainPort) {
        feedLooped(kMainPort, input_, frame);
    }
    if (sidechain_ && buffers_.inputPorts() > kSidechainPort) {
        feedLooped(kSidechainPort, *sidechain_, frame);
    }
    const clap_event_transport transport =
        transportAt(options_.transport, static_cast<int64_t>(frame), options_.sampleRate);
    inEvents_.clear();
    outEvents_.clear();
    const clap_process_status status = session_.process(
        buffers_, options_.blockSize, static_cast<int64_t>(frame), &transport, inEvents_, outEvents_);
    if (status == CLAP_PROCESS_ERROR) {
        return false;
    }
    if (options_.keepOutput) {
        keepOutput();
    }
    return true;
}

// Fills one block from a loop, wrapping as often as needed. With 100 frames of audio, a block of
// 256 and frame 256, it starts at position 56 and copies 44, 100, 100 and 12 frames.
void LivePlayer::feedLooped(uint32_t port, const StereoAudio& audio, uint64_t frame) {
    const size_t length = audio.frames();
    if (length == 0) {
        return;
    }
    uint32_t done = 0;
    size_t position = static_cast<size_t>(frame % length);
    while (done < options_.blockSize) {
        const auto count =
            static_cast<uint32_t>(std::min<size_t>(options_.blockSize - done, length - position));
        feedPort(buffers_, port, audio, position, count, done);
        done += count;
        position = 0;
    }
}

void LivePlayer::keepOutput() {
    const uint32_t frames = options_.blockSize;
    const uint64_t written = ringWritten_.load(std::memory_order_relaxed);
    // A block is kept whole or dropped whole, so the audio thread never waits for the reader. With
    // 65280 frames unread a block of 256 just fits; the next one is dropped until drainOutput
    // advances ringRead_.
    if (written + frames - ringRead_.load(std::memory_order_acquire) > kRingFrames) {
        framesDropped_.fetch_add(frames);
        return;
    }
    const bool mono = buffers_.outputChannels(kMainPort) == 1;
    const float* left = buffers_.output(kMainPort, 0);
    // A mono output supplies both sides of the stereo ring.
    const float* right = buffers_.output(kMainPort, mono ? 0 : 1);
    for (uint32_t i = 0; i < frames; ++i) {
        const size_t index = (written + i) % kRingFrames;
        ringLeft_[index] = left[i];
        ringRight_[index] = right[i];
    }
    // The release store comes after the samples, so a reader that sees the new count also sees the
    // data.
    ringWritten_.store(written + frames, std::memory_order_release);
}

void LivePlayer::drainOutput(StereoFileWriter& writer) {
    if (!options_.keepOutput) {
        return;
    }
    uint64_t read = ringRead_.load(std::memory_order_relaxed);
    const uint64_t written = ringWritten_.load(std::memory_order_acquire);
    while (read < written) {
        const size_t index = read % kRingFrames;
        // Stops each write at the ring's end, since the writer takes contiguous samples. From read
        // 65280 to written 65792 it writes 256 frames at index 65280, then 256 at index 0.
        const auto count = static_cast<size_t>(std::min<uint64_t>(written - read, kRingFrames - index));
        writer.write(ringLeft_.data() + index, ringRight_.data() + index, count);
        read += count;
        // Frees the slots only once they are written out; earlier, the audio thread could
        // overwrite them.
        ringRead_.store(read, std::memory_order_release);
    }
}

} // namespace zel::host
