#pragma once
#include "tools/host/audio_file.h"
#include "tools/host/event_lists.h"
#include "tools/host/plugin_session.h"
#include "tools/host/port_layout.h"
#include "tools/host/process_buffers.h"
#include "tools/host/transport.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace zel::host {

struct LivePlayOptions {
    TransportSettings transport;
    uint32_t blockSize = 256;
    double sampleRate = 48000.0;
    bool keepOutput = false; // collect what was played for drainOutput
};

// Plays audio files through an active plug-in in real time on an audio thread of its own, as a DAW does with
// no sound card: the input (and the sidechain, each at its own length) loops while the transport runs on
// across the loops. The main thread activates and deactivates; the audio thread starts processing, paces one
// block per block's duration, processes, and stops processing before it ends.
class LivePlayer final {
public:
    // The session, the audio and the layout must outlive the player.
    LivePlayer(PluginSession& session, const PortLayout& layout, const StereoAudio& input,
               const std::optional<StereoAudio>& sidechain, const LivePlayOptions& options);
    ~LivePlayer();
    LivePlayer(const LivePlayer&) = delete;
    LivePlayer& operator=(const LivePlayer&) = delete;

    // Main thread: activates the plug-in and starts the audio thread.
    void start();
    // Main thread: ends and joins the audio thread, then deactivates the plug-in.
    void stop();

    // Main thread: hands the frames played since the last call to `writer`; call it more often than the
    // ring's length (over a second) or frames are dropped.
    void drainOutput(StereoFileWriter& writer);

    uint64_t framesPlayed() const { return framesPlayed_.load(); }
    uint64_t framesDropped() const { return framesDropped_.load(); }
    // The plug-in refused to start processing or reported a processing error; the thread has ended.
    bool failed() const { return failed_.load(); }

private:
    void play() noexcept;
    // False when the plug-in reported a processing error.
    bool processBlock(uint64_t frame) noexcept;
    void feedLooped(uint32_t port, const StereoAudio& audio, uint64_t frame);
    void keepOutput();

    PluginSession& session_;
    const StereoAudio& input_;
    const std::optional<StereoAudio>& sidechain_;
    LivePlayOptions options_;
    ProcessBuffers buffers_;
    InputEvents inEvents_;
    OutputEvents outEvents_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> framesPlayed_{0};
    std::atomic<uint64_t> framesDropped_{0};

    // One producer (the audio thread), one consumer (drainOutput): counts only grow; index = count % size.
    std::vector<float> ringLeft_;
    std::vector<float> ringRight_;
    std::atomic<uint64_t> ringWritten_{0};
    std::atomic<uint64_t> ringRead_{0};
};

} // namespace zel::host
