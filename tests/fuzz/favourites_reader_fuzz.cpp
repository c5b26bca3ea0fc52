// The favourites file may have been edited by hand or written by another program: any bytes must read
// into names that the writer stores again as the same set.
#include "presets/preset_library.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

bool storable(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zel::FavouriteSet names = zel::parseFavourites(text);

    zel::FavouriteSet kept;
    for (const std::string& name : names) {
        check(!name.empty());
        check(name.find('\n') == std::string::npos);
        check(text.find(name) != std::string_view::npos);
        if (storable(name))
            kept.insert(name);
    }

    const std::string written = zel::favouritesText(names);
    check(written.empty() || written.ends_with('\n'));
    check(zel::parseFavourites(written) == kept);
    check(zel::favouritesText(kept) == written);
    return 0;
}
