/*
 * Plays the host's side of CLAP, so that a plug-in can be called directly and its requests
 * examined afterwards. TestHost, InputEvents and OutputEvents each fill a C struct of function
 * pointers and put their own address in its context field, from which the callbacks find the
 * object again. They must therefore stay in place and outlive every use the plug-in makes of the
 * struct, which is why they cannot be copied. Bus and makeTransport provide the audio buffers and
 * the song position for a process call.
 */
#pragma once
// A small CLAP host for tests: counts what the plug-in asks of it and builds event lists.
#include "plugin/clap_extras.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {

// Lists and counters are plain members without a lock, so a host object must not be called from
// two threads at once.
struct TestHost {
    clap_host host{};
    clap_host_params params{};
    clap_host_latency latency{};
    clap_host_timer_support timers{};
    clap_host_gui gui{};

    // These switches are read at each query. Set them before the plug-in asks: a pointer it
    // already holds keeps working after a switch is turned off.
    bool offerParams = true;
    bool offerLatency = true;
    bool offerTimers = true;
    bool offerGui = true;
    bool agreeToResize = true;

    int flushRequests = 0;
    std::vector<uint32_t> rescans;
    int latencyChanges = 0;
    int restartRequests = 0;
    // Holds the requested periods, not ids; the list below holds ids.
    std::vector<uint32_t> registeredTimers;
    std::vector<clap_id> unregisteredTimers;
    // Width first, then height, in the order of the requests.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    TestHost() {
        host.clap_version = kClapVersion;
        // Must be set before the plug-in sees the host, since self() reads it in the callbacks
        // that record something.
        host.host_data = this;
        host.name = "test host";
        host.vendor = "";
        host.url = "";
        host.version = "1";
        host.get_extension = getExtension;
        host.request_restart = [](const clap_host* h) { self(h).restartRequests++; };
        // Accepted and ignored: the tests call process themselves.
        host.request_process = [](const clap_host*) {};
        host.request_callback = [](const clap_host*) {};
        params.rescan = [](const clap_host* h, clap_param_rescan_flags flags) {
            self(h).rescans.push_back(flags);
        };
        params.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host* h) { self(h).flushRequests++; };
        latency.changed = [](const clap_host* h) { self(h).latencyChanges++; };
        // Each registration gets the same id, 77, so a test can check what is unregistered but
        // cannot tell two timers apart.
        timers.register_timer = [](const clap_host* h, uint32_t period, clap_id* id) {
            self(h).registeredTimers.push_back(period);
            *id = 77;
            return true;
        };
        timers.unregister_timer = [](const clap_host* h, clap_id id) {
            self(h).unregisteredTimers.push_back(id);
            return true;
        };
        gui.resize_hints_changed = [](const clap_host*) {};
        gui.request_resize = [](const clap_host* h, uint32_t w, uint32_t height) {
            // Noted before the answer is given, so refused requests are in the list too.
            self(h).resizeRequests.emplace_back(w, height);
            return self(h).agreeToResize;
        };
        gui.request_show = [](const clap_host*) { return true; };
        gui.request_hide = [](const clap_host*) { return true; };
        gui.closed = [](const clap_host*, bool) {};
    }
    // A copied host would still carry the address of the first one, and its callbacks would count
    // there.
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host* get() const { return &host; }

    // The cast holds because the constructor stores a TestHost pointer and nothing else writes the
    // field.
    static TestHost& self(const clap_host* h) { return *static_cast<TestHost*>(h->host_data); }

    static const void* getExtension(const clap_host* h, const char* id) {
        TestHost& t = self(h);
        // A view compares the characters, not the addresses, so an equal id from the plug-in's own
        // memory matches. The id must not be null.
        const std::string_view name(id);
        if (name == CLAP_EXT_PARAMS && t.offerParams)
            return &t.params;
        if (name == CLAP_EXT_LATENCY && t.offerLatency)
            return &t.latency;
        if (name == CLAP_EXT_TIMER_SUPPORT && t.offerTimers)
            return &t.timers;
        if (name == CLAP_EXT_GUI && t.offerGui)
            return &t.gui;
        // An extension that is switched off ends here like an unknown one, so the plug-in cannot
        // tell them apart.
        return nullptr;
    }
};

// Input events stored back to back, each at an aligned offset.
class InputEvents final {
public:
    InputEvents() {
        list.ctx = this;
        list.size = [](const clap_input_events* l) { return static_cast<uint32_t>(self(l).offsets.size()); };
        list.get = [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
            const InputEvents& e = self(l);
            // An index past the end gives null instead of reading outside the list.
            if (i >= e.offsets.size())
                return nullptr;
            // The address is worked out at each call because add() may move the storage. A header
            // fetched earlier is no longer valid after another add().
            return reinterpret_cast<const clap_event_header*>(e.storage.data() + e.offsets[i]);
        };
    }
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    // The event is copied byte by byte, so its type must be trivially copyable. Events stay in the
    // order they are added, and CLAP expects them sorted by time, so the caller adds them in that
    // order.
    template <class Event>
    void add(const Event& event) {
        const size_t offset = storage.size();
        // Rounds up to whole 8-byte words: an event of 20 bytes takes (20 + 7) / 8 = 3 words.
        storage.resize(offset + (sizeof(Event) + 7) / 8);
        std::memcpy(storage.data() + offset, &event, sizeof(Event));
        offsets.push_back(offset);
    }

    void paramValue(uint32_t time, clap_id id, double value) {
        clap_event_param_value e{};
        // The size must be that of the whole event, not of the header, as readers rely on it.
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // In CLAP, -1 is a wildcard: with all four set, the change applies to the parameter as a
        // whole and not to a single note.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        add(e);
    }

    // The defaults describe a full-velocity note on the first port and channel, with -1 for a note
    // without an id.
    void note(uint32_t time, bool on, int16_t key, double velocity = 1.0, int16_t port = 0,
              int32_t noteId = -1, int16_t channel = 0) {
        clap_event_note e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
                    static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
        e.note_id = noteId;
        e.port_index = port;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        add(e);
    }

    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port = 0) {
        clap_event_midi e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.port_index = port;
        // The status byte carries the channel in its low four bits: 0x90 is a note-on for the
        // first channel.
        e.data[0] = status;
        e.data[1] = data1;
        e.data[2] = data2;
        add(e);
    }

    const clap_input_events* get() const { return &list; }

private:
    static const InputEvents& self(const clap_input_events* l) {
        return *static_cast<const InputEvents*>(l->ctx);
    }

    clap_input_events list{};
    // uint64_t keeps every event 8-byte aligned.
    std::vector<uint64_t> storage;
    // Counted in 8-byte words, not in bytes, to match the element type of the storage.
    std::vector<size_t> offsets;
};

// What the plug-in pushed: each event copied whole.
class OutputEvents final {
public:
    // The fields from the header are filled for every event; id and value stay zero for types that
    // have none.
    struct Seen {
        uint32_t size = 0;
        uint32_t time = 0;
        uint16_t space = 0;
        uint16_t type = 0;
        uint32_t flags = 0;
        clap_id id = 0;
        double value = 0.0;
        clap_event_param_value raw{}; // valid when type is CLAP_EVENT_PARAM_VALUE
    };

    OutputEvents() {
        list.ctx = this;
        list.try_push = [](const clap_output_events* l, const clap_event_header* event) {
            auto& self = *static_cast<OutputEvents*>(l->ctx);
            Seen seen;
            seen.size = event->size;
            seen.time = event->time;
            seen.space = event->space_id;
            seen.type = event->type;
            seen.flags = event->flags;
            if (event->type == CLAP_EVENT_PARAM_VALUE) {
                // The event belongs to the plug-in and may be gone after the call, so its contents
                // are copied.
                std::memcpy(&seen.raw, event, sizeof seen.raw);
                seen.id = seen.raw.param_id;
                seen.value = seen.raw.value;
            } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                       event->type == CLAP_EVENT_PARAM_GESTURE_END) {
                // A gesture names its parameter but has no value, so value stays 0.0.
                seen.id = reinterpret_cast<const clap_event_param_gesture*>(event)->param_id;
            }
            self.events.push_back(seen);
            // The event is recorded even when the answer is no, so a test can see what was
            // attempted on a full queue.
            return self.accept;
        };
    }
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    const clap_output_events* get() const { return &list; }

    std::vector<Seen> events;
    bool accept = true;

private:
    clap_output_events list{};
};

// Stereo (or any width) float buses for one process call.
struct Bus {
    std::vector<std::vector<float>> channels;
    // Points into channels, so resizing a channel after construction would leave these addresses
    // stale.
    std::vector<float*> pointers;
    clap_audio_buffer buffer{};

    // Makes samples that tell where they came from: with start 0, frame 5 of channel 1 holds
    // 100005. Channels stay distinct up to 100000 frames.
    Bus(uint32_t channelCount, uint32_t frames, float start = 0.0f) {
        channels.resize(channelCount);
        for (uint32_t c = 0; c < channelCount; ++c) {
            channels[c].resize(frames);
            for (uint32_t i = 0; i < frames; ++i)
                channels[c][i] = start + static_cast<float>(c * 100000 + i);
        }
        // Addresses are taken after every channel has its final size, because a resize can move
        // the data.
        for (auto& channel : channels)
            pointers.push_back(channel.data());
        buffer.data32 = pointers.data();
        buffer.channel_count = channelCount;
    }
};

// The flags tell the plug-in which fields count, so a tempo or position without its flag is to be
// ignored. Fields not set here, such as the loop range, stay zero.
inline clap_event_transport makeTransport(uint32_t flags, double tempo, double songBeats, double barStart,
                                          uint16_t numerator = 4, uint16_t denominator = 4) {
    clap_event_transport t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = flags;
    t.tempo = tempo;
    // CLAP stores beats as fixed-point integers with a factor of 2 to the 31st: half a beat
    // becomes 2 to the 30th.
    t.song_pos_beats = static_cast<clap_beattime>(songBeats * CLAP_BEATTIME_FACTOR);
    t.bar_start = static_cast<clap_beattime>(barStart * CLAP_BEATTIME_FACTOR);
    t.tsig_num = numerator;
    t.tsig_denom = denominator;
    return t;
}

} // namespace zel::test
