#pragma once
// A small CLAP host for tests. It loads a built module with dlopen, creates its plug-in through clap_entry
// and drives it as a host's audio thread does: stereo blocks with an optional sidechain bus, a transport that
// moves with the frames, and parameter events at chosen frames. It also reads parameters and saves and loads
// state.
//
//   zel::test::ModuleHost host(ZEL_MODULE_PATH);
//   ASSERT_TRUE(host.create()) << host.error();
//   ASSERT_TRUE(host.activate(48000.0));
//   host.transport.playing = true;
//   host.queueParam(3, 4.0);                       // applied at frame 0 of the next block
//   StereoBuffer out = host.run(StereoBuffer::constant(48000, 0.5f), 256);
//
// Several plug-ins of one module share a ClapModule:
//   zel::test::ClapModule module(ZEL_MODULE_PATH);
//   ASSERT_TRUE(module.init()) << module.error();
//   zel::test::ModuleHost first(module), second(module);
#include "support/clap_test_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {

// Two channels of equal length.
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    static StereoBuffer constant(size_t frames, float value);
    static StereoBuffer silence(size_t frames) { return constant(frames, 0.0f); }
    size_t frames() const { return left.size(); }
    StereoBuffer slice(size_t start, size_t count) const;
    // Adds `more` at the end.
    void append(const StereoBuffer& more);
};

// One host block: the output for the block's input and its sidechain, or null where the run has none.
using BlockProcessor = std::function<StereoBuffer(const StereoBuffer& input, const StereoBuffer* sidechain)>;
// The input in blocks of `blockSize` frames (the last one may be shorter), the sidechain cut alike, the
// outputs joined.
StereoBuffer runInBlocks(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain,
                         const BlockProcessor& process);

// What the host tells of its transport in each block. While `playing`, the song position of each block
// follows from `locate` and the frames processed since, and the bar start is that of the bar the block starts
// in (bars counted from beat 0 in the time signature).
struct HostTransport {
    bool present = true; // false: blocks carry no transport record
    bool playing = false;
    double tempo = 120.0;
    uint16_t numerator = 4;
    uint16_t denominator = 4;

    // The start of the bar that `beats` falls in, bars counted from beat 0 in the time signature.
    double barStart(double beats) const;
};

// Where a test host's song is: placed by locate, then moving on with the frames played.
class SongClock final {
public:
    void locate(double beats) {
        origin = beats;
        played = 0;
    }
    double beats(double tempo, double rate) const {
        return origin + static_cast<double>(played) * tempo / (60.0 * rate);
    }
    void advance(uint64_t frames) { played += frames; }

private:
    double origin = 0.0;
    uint64_t played = 0;
};

// The built module opened as a host opens it: dlopen and clap_entry. Calling init is left to the owner, so
// that a test can call the entry before init, or init again.
class ClapModule final {
public:
    explicit ClapModule(const char* modulePath);
    // Calls deinit if init() succeeded, then closes the library.
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool loaded() const { return library != nullptr; }
    // Why opening or init failed, if it did.
    const std::string& error() const { return lastError; }
    const clap_plugin_entry* entry() const { return clapEntry; }
    // Calls the entry's init with the module's path and takes its plug-in factory.
    bool init();
    const clap_plugin_factory* factory() const { return pluginFactory; }

private:
    bool fail(std::string message);

    std::string path;
    void* library = nullptr;
    const clap_plugin_entry* clapEntry = nullptr;
    bool initialised = false;
    const clap_plugin_factory* pluginFactory = nullptr;
    std::string lastError;
};

class ModuleHost final {
public:
    // Opens and initialises a module of its own.
    explicit ModuleHost(const char* modulePath);
    // One more plug-in of a module the test holds; it must stay open as long as this host.
    explicit ModuleHost(const ClapModule& module);
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Why the last step failed, if it did.
    const std::string& error() const { return lastError; }

    // Creates and initialises the plug-in with the given id, or the factory's first one.
    bool create(std::string_view pluginId = {});
    bool activate(double sampleRate, uint32_t maxFrames = 4096);
    void deactivate();
    const clap_plugin* plugin() const { return instance; }
    // The host record handed to the plug-in. It offers no extension: set its flags before create().
    TestHost& hostRecord() { return record; }
    double sampleRate() const { return rate; }
    template <class T>
    const T* extension(const char* id) const {
        return instance != nullptr ? static_cast<const T*>(instance->get_extension(instance, id)) : nullptr;
    }

    // ---- Audio.
    HostTransport transport;
    // Offer the second input bus ("Sidechain"); without it the plug-in sees no sidechain.
    bool sidechainBus = true;
    // Process in place: the output buffers are the input buffers, as many hosts do.
    bool inPlace = false;
    // Places the song position of the next block; later blocks move on from it while playing.
    void locate(double beats);
    double songBeats() const;
    // A parameter value event, applied at `frame` of the next block.
    void queueParam(clap_id id, double value, uint32_t frame = 0);
    // A CLAP note on (or off) on note port 0, at `frame` of the next block, after the events queued before
    // at that frame.
    void queueNote(int16_t key, uint32_t frame = 0, bool on = true);
    // One block: the output has the input's length. A missing sidechain is silence on the offered bus.
    StereoBuffer process(const StereoBuffer& input, const StereoBuffer* sidechain = nullptr);
    // The input in blocks of `blockSize` frames (the last one may be shorter).
    StereoBuffer run(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain = nullptr);
    // Everything the plug-in sent in process and flush calls since the last clear of `sent.events`.
    OutputEvents sent;
    // Processing calls made so far.
    uint64_t blocksProcessed() const { return blocks; }
    // What the last process call returned, and the constant mask it left on the output bus.
    clap_process_status lastStatus() const { return status; }
    uint64_t lastConstantMask() const { return constantMask; }

    // ---- Main thread.
    std::optional<double> paramValue(clap_id id) const;
    std::optional<std::string> paramText(clap_id id, double value) const;
    // Saves through a stream that takes at most `bytesPerWrite` bytes a call.
    std::optional<std::string> saveState(size_t bytesPerWrite = SIZE_MAX) const;
    bool loadState(std::string_view text);
    // Applies queued parameter events through the params extension's flush, outside processing.
    void flushParams();

private:
    struct QueuedParam {
        uint32_t frame = 0;
        clap_id id = 0;
        double value = 0.0;
        bool note = false; // a note event on key `id`, on while value is not 0
    };

    std::unique_ptr<ClapModule> ownModule;
    const ClapModule* module = nullptr;
    HostRecord record;
    const clap_plugin* instance = nullptr;
    bool active = false;
    bool processing = false;
    double rate = 48000.0;
    SongClock song;
    uint64_t steadyTime = 0;
    uint64_t blocks = 0;
    clap_process_status status = CLAP_PROCESS_ERROR;
    uint64_t constantMask = 0;
    std::vector<QueuedParam> queued;
    std::string lastError;

    bool fail(std::string message);
    // Moves the queued parameter events into `events`.
    void takeQueued(InputEvents& events);
};

} // namespace zel::test
