#pragma once
#include "plugin/or_failure.h"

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

} // namespace zel
