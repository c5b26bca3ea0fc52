/*
 * Backs CLAP's two event lists with C++ objects. Each constructor stores its own address in the C
 * struct's ctx, and the static callbacks cast it back, so an object must stay in place while the
 * plug-in uses its list. Input records lie in one byte buffer with a table of offsets; output
 * keeps just the parameter changes.
 */
#include "tools/host/event_lists.h"

#include <cstring>
#include <new>

namespace zel::host {

namespace {

// Every CLAP event record is a multiple of 8 bytes in alignment needs.
constexpr size_t kEventAlignment = 8;
constexpr size_t kReservedEventBytes = 64 * 1024;

// Rounds up to a multiple of 8: 20 becomes 27 / 8 * 8 = 24, and 24 stays 24.
size_t alignedSize(size_t size) {
    return (size + kEventAlignment - 1) / kEventAlignment * kEventAlignment;
}

} // namespace

InputEvents::InputEvents() {
    events_.ctx = this;
    events_.size = &InputEvents::count;
    events_.get = &InputEvents::get;
    storage_.reserve(kReservedEventBytes);
}

// Clearing a vector keeps its capacity, so the next fill reuses the same memory.
void InputEvents::clear() {
    storage_.clear();
    offsets_.clear();
}

void InputEvents::add(const clap_event_header& event) {
    // Sizes are rounded up, so this offset is a multiple of 8. Offsets are stored rather than
    // pointers because growing the buffer can move it; a pointer from get() holds only until the
    // next add() or clear().
    const size_t offset = storage_.size();
    storage_.resize(offset + alignedSize(event.size));
    // This reads past the header, so `event` must be the front of a complete record of event.size
    // bytes.
    std::memcpy(storage_.data() + offset, &event, event.size);
    offsets_.push_back(offset);
}

void InputEvents::addParamValue(clap_id id, double value, uint32_t time) {
    clap_event_param_value event{};
    event.header.size = sizeof(event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = id;
    event.cookie = nullptr;
    // In CLAP, -1 is a wildcard: the value applies to the parameter as a whole, not to one note,
    // port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    add(event.header);
}

uint32_t InputEvents::count(const clap_input_events* list) noexcept {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->offsets_.size());
}

const clap_event_header* InputEvents::get(const clap_input_events* list, uint32_t index) noexcept {
    const auto& self = *static_cast<const InputEvents*>(list->ctx);
    if (index >= self.offsets_.size()) {
        return nullptr;
    }
    // The storage only ever holds whole event records copied in by add().
    return std::launder(
        reinterpret_cast<const clap_event_header*>(self.storage_.data() + self.offsets_[index]));
}

OutputEvents::OutputEvents() {
    events_.ctx = this;
    events_.try_push = &OutputEvents::tryPush;
    // tryPush refuses a change once the capacity is used up, so this reservation sets how many are
    // kept.
    paramChanges_.reserve(1024);
}

void OutputEvents::clear() {
    paramChanges_.clear();
}

bool OutputEvents::tryPush(const clap_output_events* list, const clap_event_header* event) noexcept {
    auto& self = *static_cast<OutputEvents*>(list->ctx);
    if (!event) {
        return false;
    }
    // Counted before the checks below, so refused changes are included.
    ++self.received_;
    // The size test guards the cast below; a record too short for it is counted but not kept.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE &&
        event->size >= sizeof(clap_event_param_value)) {
        // The list may be filled on the audio thread, which must not allocate: past the reserved room the
        // change is refused.
        if (self.paramChanges_.size() == self.paramChanges_.capacity()) {
            return false;
        }
        const auto& change = *reinterpret_cast<const clap_event_param_value*>(event);
        self.paramChanges_.push_back({change.param_id, change.value});
    }
    return true;
}

} // namespace zel::host
