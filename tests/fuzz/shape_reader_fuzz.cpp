// Shape texts come from saved states, presets and the clipboard: any bytes must either be refused
// without touching the shape, or read into a shape whose own text reads back to the same text.
#include "shape/shape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zel::Shape shape;
    shape.randomize(static_cast<std::uint32_t>(size), 0.5f);
    const std::string before = shape.toText();
    if (!shape.parse(text)) {
        if (shape.toText() != before) {
            std::abort();
        }
        return 0;
    }
    const std::string written = shape.toText();
    zel::Shape again;
    if (!again.parse(written) || again.toText() != written) {
        std::abort();
    }
    float table[zel::kTableSize];
    shape.render(table);
    for (float value : table) {
        if (!(value >= 0.0f && value <= 1.0f)) {
            std::abort();
        }
    }
    return 0;
}
