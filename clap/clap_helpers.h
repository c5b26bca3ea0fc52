#pragma once
#include "plugin/or_failure.h"

#include <clap/events.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zel {

// Copies text into a fixed CLAP record field: cut to capacity - 1 characters and terminated. Nothing is
// written into a missing or empty field.
inline void copyString(char* destination, size_t capacity, std::string_view source) {
    if (destination == nullptr || capacity == 0)
        return;
    const size_t length = std::min(source.size(), capacity - 1);
    if (length > 0) // an empty view may have no data at all
        std::memcpy(destination, source.data(), length);
    destination[length] = '\0';
}

// Tells the host of a new value for the whole parameter (no note, port, channel or key) at `time` in the
// block. Audio thread or flush: allocates nothing. An output queue without try_push is ignored.
inline void pushParamValue(const clap_output_events* out, uint32_t time, clap_id id, double value) {
    if (out == nullptr || out->try_push == nullptr)
        return;
    clap_event_param_value event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    out->try_push(out, &event.header);
}

} // namespace zel
