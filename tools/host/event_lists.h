#pragma once
#include <clap/events.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::host {

// Events handed to the plug-in, kept in time order by the caller. Each event is copied whole (its header
// tells the size), so any event type can be added later without changing the list.
class InputEvents final {
public:
    InputEvents();
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    void clear();
    void add(const clap_event_header& event);
    void addParamValue(clap_id id, double value, uint32_t time);

    size_t size() const { return offsets_.size(); }
    const clap_input_events* clapEvents() const { return &events_; }

private:
    static uint32_t count(const clap_input_events* list) noexcept;
    static const clap_event_header* get(const clap_input_events* list, uint32_t index) noexcept;

    clap_input_events events_{};
    std::vector<std::byte> storage_;
    std::vector<size_t> offsets_;
};

// Events the plug-in reports (parameter changes from its editor and the like). The host has no automation to
// record them into yet, so it keeps the parameter changes (up to a fixed number per block, never allocating)
// and counts the rest.
class OutputEvents final {
public:
    struct ParamChange {
        clap_id id = CLAP_INVALID_ID;
        double value = 0.0;
    };

    OutputEvents();
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    void clear();
    const clap_output_events* clapEvents() const { return &events_; }
    const std::vector<ParamChange>& paramChanges() const { return paramChanges_; }
    uint64_t received() const { return received_; }

private:
    static bool tryPush(const clap_output_events* list, const clap_event_header* event) noexcept;

    clap_output_events events_{};
    std::vector<ParamChange> paramChanges_;
    uint64_t received_ = 0;
};

} // namespace zel::host
