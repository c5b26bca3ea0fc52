/*
 * Builds the C structs that a plug-in calls back into and ties each one to a C++ object that a
 * test can inspect. The host record, the event lists and the stream store their own address in the
 * struct's context pointer, and plain functions recover the object from it, so these objects must
 * stay where they were built. Calls from the plug-in are recorded first; only then may the host
 * record run the test's `during` hook, which can call back into the plug-in. Input events travel
 * the other way: a test adds them, and the plug-in reads them by index.
 */
#pragma once
// The host side of CLAP for tests: a host record that counts what the plug-in asks of it, event lists, audio
// buses, a transport record and a stream over a text.
#include "clap/clap_extras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel::test {

// A host record that offers each of its extensions only while that one's flag is set, and records what the
// plug-in asks of it.
struct TestHost {
    // The id every registered timer gets.
    static constexpr clap_id kTimerId = 77;

    // The plug-in gets pointers to these structs themselves, so the TestHost must outlive any
    // plug-in that was given them.
    clap_host host{};
    clap_host_params params{};
    clap_host_latency latency{};
    clap_host_timer_support timers{};
    clap_host_gui gui{};
    clap_host_context_menu menu{};
    clap_host_context_menu draftMenu{};
    clap_host_state state{};

    // The flags are read at each extension query, not copied at construction. Clearing one later
    // does not take back a pointer the plug-in already holds.
    bool offerParams = true;
    bool offerLatency = true;
    bool offerTimers = true;
    bool offerGui = true;
    bool offerMenu = false;
    bool offerDraftMenu = false;
    bool offerState = true;
    bool agreeToResize = true;

    int restartRequests = 0;
    int processRequests = 0;
    int callbackRequests = 0;
    int flushRequests = 0;
    // One entry for each call, with its bits kept together, so the order and the grouping of
    // rescans can both be checked.
    std::vector<uint32_t> rescans; // the flags of each rescan
    int latencyChanges = 0;
    int dirtyMarks = 0;
    // The periods asked for, not ids.
    std::vector<uint32_t> registeredTimers;
    std::vector<clap_id> unregisteredTimers;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // Context menu: what populate does and returns, which record was asked, what was performed.
    std::function<bool(const clap_context_menu_builder*)> populate;
    // The id of the menu extension used, added even when the target is then refused.
    std::vector<std::string> populatedThrough;
    std::vector<std::pair<clap_id, clap_id>> performed; // (param, action)
    // What the host does inside each of its callbacks, after recording it: a hostile host destroys the
    // editor, restarts the plug-in or rebuilds its parameters there. Told the callback's name.
    std::function<void(std::string_view callback)> during;

    // The lambdas capture nothing, which lets them convert to C function pointers. They are
    // noexcept, so an exception that leaves `during` or `populate` ends the process instead of
    // failing the test.
    TestHost() {
        host.clap_version = kClapVersion;
        host.host_data = this;
        host.name = "test host";
        host.vendor = "";
        host.url = "";
        host.version = "1";
        host.get_extension = getExtension;
        // The count goes up before the hook runs, so a hook that looks at it already sees this
        // request.
        host.request_restart = [](const clap_host* h) noexcept {
            self(h).restartRequests++;
            self(h).react("request_restart");
        };
        // These two requests are only counted and never reach `during`.
        host.request_process = [](const clap_host* h) noexcept { self(h).processRequests++; };
        host.request_callback = [](const clap_host* h) noexcept { self(h).callbackRequests++; };
        params.rescan = [](const clap_host* h, clap_param_rescan_flags flags) noexcept {
            self(h).rescans.push_back(flags);
            self(h).react("rescan");
        };
        params.clear = [](const clap_host*, clap_id, clap_param_clear_flags) noexcept {};
        params.request_flush = [](const clap_host* h) noexcept {
            self(h).flushRequests++;
            self(h).react("request_flush");
        };
        latency.changed = [](const clap_host* h) noexcept {
            self(h).latencyChanges++;
            self(h).react("latency_changed");
        };
        state.mark_dirty = [](const clap_host* h) noexcept {
            self(h).dirtyMarks++;
            self(h).react("mark_dirty");
        };
        // Since two timers would share one id, `unregisteredTimers` shows how often a timer was
        // given back, not which one.
        timers.register_timer = [](const clap_host* h, uint32_t period, clap_id* id) noexcept {
            self(h).registeredTimers.push_back(period);
            *id = kTimerId;
            return true;
        };
        timers.unregister_timer = [](const clap_host* h, clap_id id) noexcept {
            self(h).unregisteredTimers.push_back(id);
            return true;
        };
        gui.resize_hints_changed = [](const clap_host*) noexcept {};
        // The answer is read before the hook runs, so a hook that changes `agreeToResize` affects
        // the next request and not this one.
        gui.request_resize = [](const clap_host* h, uint32_t w, uint32_t height) noexcept {
            self(h).resizeRequests.emplace_back(w, height);
            const bool agree = self(h).agreeToResize;
            self(h).react("request_resize");
            return agree;
        };
        gui.request_show = [](const clap_host*) noexcept { return true; };
        gui.request_hide = [](const clap_host*) noexcept { return true; };
        gui.closed = [](const clap_host*, bool) noexcept {};
        menu.populate = [](const clap_host* h, const clap_context_menu_target* target,
                           const clap_context_menu_builder* builder) noexcept {
            return self(h).populateThrough(CLAP_EXT_CONTEXT_MENU, target, builder);
        };
        draftMenu.populate = [](const clap_host* h, const clap_context_menu_target* target,
                                const clap_context_menu_builder* builder) noexcept {
            return self(h).populateThrough(CLAP_EXT_CONTEXT_MENU_COMPAT, target, builder);
        };
        // Both menu records share this function, so `performed` does not show which of them was
        // used; `populatedThrough` does that for populate. The target must not be null, because
        // its id is read directly.
        menu.perform = draftMenu.perform = [](const clap_host* h, const clap_context_menu_target* target,
                                              clap_id action) noexcept {
            self(h).performed.emplace_back(target->id, action);
            self(h).react("menu_perform");
            return true;
        };
    }
    // A copied record would still carry the first object's address in `host_data`, and its
    // callbacks would count there.
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host* get() const { return &host; }

    // `agreeToResize` is an answer rather than an offer and keeps its value.
    void offerNothing() {
        offerParams = offerLatency = offerTimers = offerGui = offerMenu = offerDraftMenu = offerState = false;
    }

    // How many rescans asked for `flag`.
    int rescansWith(clap_param_rescan_flags flag) const {
        // Each entry is a bit set, so one that shares a bit with `flag` counts once. With rescans
        // of 1, 3 and 2, asking for flag 1 gives 2.
        return static_cast<int>(std::count_if(rescans.begin(), rescans.end(),
                                              [flag](uint32_t flags) { return (flags & flag) != 0; }));
    }

private:
    static TestHost& self(const clap_host* h) { return *static_cast<TestHost*>(h->host_data); }

    // Ids are compared by their text, since the plug-in may hold its own copy of the string at
    // another address. An id that matches nothing, or whose flag is off, falls through to null.
    static const void* getExtension(const clap_host* h, const char* id) noexcept {
        TestHost& t = self(h);
        const std::string_view name(id);
        if (name == CLAP_EXT_PARAMS && t.offerParams)
            return &t.params;
        if (name == CLAP_EXT_LATENCY && t.offerLatency)
            return &t.latency;
        if (name == CLAP_EXT_TIMER_SUPPORT && t.offerTimers)
            return &t.timers;
        if (name == CLAP_EXT_GUI && t.offerGui)
            return &t.gui;
        if (name == CLAP_EXT_CONTEXT_MENU && t.offerMenu)
            return &t.menu;
        if (name == CLAP_EXT_CONTEXT_MENU_COMPAT && t.offerDraftMenu)
            return &t.draftMenu;
        if (name == CLAP_EXT_STATE && t.offerState)
            return &t.state;
        return nullptr;
    }

    // Calling an empty std::function throws, so a test that sets no hook has to be caught here.
    void react(std::string_view callback) {
        if (during)
            during(callback);
    }

    // Common path of both menu records; `id` tells them apart. The request is noted before the
    // target is checked, and only a parameter target gets as far as `populate` and the hook.
    bool populateThrough(const char* id, const clap_context_menu_target* target,
                         const clap_context_menu_builder* builder) {
        populatedThrough.emplace_back(id);
        if (target == nullptr || target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM)
            return false;
        // Without a `populate` function the host adds no items but still reports success.
        const bool result = populate ? populate(builder) : true;
        react("menu_populate");
        return result;
    }
};

// The host record alone: it offers no extension and only counts the requests.
struct HostRecord final : TestHost {
    // The base constructor leaves the default offers on, so they are cleared afterwards. A test
    // can still switch single ones on again.
    HostRecord() { offerNothing(); }
};

// Input events stored back to back, each at an aligned offset.
class InputEvents final {
public:
    InputEvents() {
        list.ctx = this;
        list.size = [](const clap_input_events* l) noexcept {
            return static_cast<uint32_t>(self(l).offsets.size());
        };
        // An index past the end gives null. The address is worked out at each call because a later
        // `add` may move the storage, which also ends the life of pointers handed out earlier.
        list.get = [](const clap_input_events* l, uint32_t i) noexcept -> const clap_event_header* {
            const InputEvents& e = self(l);
            if (i >= e.offsets.size())
                return nullptr;
            return reinterpret_cast<const clap_event_header*>(e.storage.data() + e.offsets[i]);
        };
    }
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    // Appends without sorting. CLAP expects events in ascending time, so callers must add them in
    // that order. The bytes are copied with memcpy, so Event has to be a plain C struct.
    template <class Event>
    void add(const Event& event) {
        const size_t offset = storage.size();
        // Rounds the size up to whole 8-byte words: a 40-byte event takes 5 words and a 44-byte
        // one takes 6.
        storage.resize(offset + (sizeof(Event) + 7) / 8);
        std::memcpy(storage.data() + offset, &event, sizeof(Event));
        offsets.push_back(offset);
    }

    void paramValue(uint32_t time, clap_id id, double value) {
        clap_event_param_value e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // In CLAP, -1 in these four fields is a wildcard, so the value applies to the parameter as
        // a whole and not to one note.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        add(e);
    }

    void note(uint32_t time, bool on, int16_t key, double velocity = 1.0, int16_t port = 0,
              int32_t noteId = -1, int16_t channel = 0) {
        clap_event_note e{};
        // The type is chosen at run time, and braces refuse to narrow such a value to uint16_t
        // without the cast.
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
                    static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
        e.note_id = noteId;
        e.port_index = port;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        add(e);
    }

    // The three bytes go out unchecked. The channel is part of the status byte: 0x91, 60, 100 is a
    // note on for key 60 on the second channel.
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port = 0) {
        clap_event_midi e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.port_index = port;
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
    // One start per event, counted in 8-byte words of `storage` and not in bytes.
    std::vector<size_t> offsets;
};

// What the plug-in pushed: each event copied whole.
class OutputEvents final {
public:
    // `id` is filled for parameter values and gestures, `value` for parameter values only. For
    // other types both stay 0, which could also be a real id, so check `type` first.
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
        // The event is copied because the plug-in may reuse its memory once the call returns. It
        // is recorded even when `accept` is false, so a test can see what was tried and refused.
        list.try_push = [](const clap_output_events* l, const clap_event_header* event) noexcept {
            auto& self = *static_cast<OutputEvents*>(l->ctx);
            Seen seen;
            seen.size = event->size;
            seen.time = event->time;
            seen.space = event->space_id;
            seen.type = event->type;
            seen.flags = event->flags;
            if (event->type == CLAP_EVENT_PARAM_VALUE) {
                std::memcpy(&seen.raw, event, sizeof seen.raw);
                seen.id = seen.raw.param_id;
                seen.value = seen.raw.value;
            } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                       event->type == CLAP_EVENT_PARAM_GESTURE_END) {
                seen.id = reinterpret_cast<const clap_event_param_gesture*>(event)->param_id;
            }
            self.events.push_back(seen);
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
    // The array that `buffer.data32` points at; the samples themselves belong to `channels`.
    std::vector<float*> pointers;
    clap_audio_buffer buffer{};

    // Fills a ramp that differs by channel and frame, so swapped channels or shifted frames show
    // up. With start 0, frame 5 of channel 1 holds 100005.
    Bus(uint32_t channelCount, uint32_t frames, float start = 0.0f) {
        channels.resize(channelCount);
        for (uint32_t c = 0; c < channelCount; ++c) {
            channels[c].resize(frames);
            for (uint32_t i = 0; i < frames; ++i)
                channels[c][i] = start + static_cast<float>(c * 100000 + i);
        }
        // Pointers are taken once every channel has its final size, and `pointers.data()` only
        // after the last push_back, since growing either vector could move its contents.
        for (auto& channel : channels)
            pointers.push_back(channel.data());
        buffer.data32 = pointers.data();
        buffer.channel_count = channelCount;
    }
};

// Every field is filled whatever `flags` says; the flags alone tell the plug-in which ones count.
// The time signature, for instance, is set even without its flag.
inline clap_event_transport makeTransport(uint32_t flags, double tempo, double songBeats, double barStart,
                                          uint16_t numerator = 4, uint16_t denominator = 4) {
    clap_event_transport t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = flags;
    t.tempo = tempo;
    // CLAP keeps beats as fixed-point integers with 31 fractional bits: 1.5 beats become
    // 3221225472. The cast drops any remainder.
    t.song_pos_beats = static_cast<clap_beattime>(songBeats * CLAP_BEATTIME_FACTOR);
    t.bar_start = static_cast<clap_beattime>(barStart * CLAP_BEATTIME_FACTOR);
    t.tsig_num = numerator;
    t.tsig_denom = denominator;
    return t;
}

// A stream over one text for saving and loading state. It moves at most `step` bytes a call, fails (returns
// `failure`) once `failAfter` bytes have moved, and counts its calls. A read that asks for more than
// `readLimit` bytes fails the test: the framework reads in blocks of at most 4096.
struct TestStream {
    std::string text;
    // Only reads move this; writes always append at the end of `text`.
    size_t position = 0;
    size_t step = SIZE_MAX;
    // Writes compare this with the length of `text`, so text put there beforehand counts as moved.
    // Reads compare it with `position`.
    size_t failAfter = SIZE_MAX;
    int64_t failure = -1;
    int calls = 0;
    uint64_t readLimit = 4096;
    clap_ostream out{this, write};
    clap_istream in{this, read};

    TestStream() = default;
    // The streams' contexts point at this object.
    TestStream(const TestStream&) = delete;
    TestStream& operator=(const TestStream&) = delete;

private:
    // The last write before the failure is cut to fit. With step 10 and failAfter 25, large writes
    // move 10, 10 and 5 bytes, and the fourth call returns `failure`.
    static int64_t write(const clap_ostream* s, const void* data, uint64_t size) noexcept {
        auto* self = static_cast<TestStream*>(s->ctx);
        ++self->calls;
        if (self->text.size() >= self->failAfter)
            return self->failure;
        const size_t n = std::min<size_t>({size, self->step, self->failAfter - self->text.size()});
        self->text.append(static_cast<const char*>(data), n);
        return static_cast<int64_t>(n);
    }
    static int64_t read(const clap_istream* s, void* data, uint64_t size) noexcept {
        auto* self = static_cast<TestStream*>(s->ctx);
        ++self->calls;
        // EXPECT_LE marks the test as failed but carries on, so the plug-in still gets its data.
        EXPECT_LE(size, self->readLimit);
        if (self->position >= self->failAfter)
            return self->failure;
        // At the end of the text this is 0, which CLAP reads as end of stream. `failAfter` is
        // tested only before a read and does not shorten it.
        const size_t n = std::min<size_t>({size, self->step, self->text.size() - self->position});
        std::memcpy(data, self->text.data() + self->position, n);
        self->position += n;
        return static_cast<int64_t>(n);
    }
};

} // namespace zel::test
