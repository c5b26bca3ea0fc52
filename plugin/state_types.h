#pragma once
#include <string>

namespace zel {

// A key and a number of the state text that matched no parameter.
struct NumberEntry {
    std::string key;
    double value = 0.0;
};

// A key and a text of the state text ("text." prefix removed).
struct TextEntry {
    std::string key;
    std::string value;
};

} // namespace zel
