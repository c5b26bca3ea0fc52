#include "vst3/class_id.h"

namespace zel::vst3 {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// Two different starting points give two independent halves of the id.
constexpr uint64_t kFirstBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kSecondBasis = 0x84222325cbf29ce4ull;

uint64_t fnv1a(uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

uint64_t hashOf(uint64_t basis, std::string_view pluginId, std::string_view role) {
    return fnv1a(fnv1a(fnv1a(basis, role), "|"), pluginId);
}

} // namespace

ClassId classIdFor(std::string_view pluginId, std::string_view role) {
    const uint64_t halves[2] = {hashOf(kFirstBasis, pluginId, role), hashOf(kSecondBasis, pluginId, role)};
    ClassId id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(halves[i / 8] >> (56 - 8 * (i % 8)));
    // Marked as a name-derived UUID of the custom kind, so it can never equal a random or time-based one.
    id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x80);
    id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

} // namespace zel::vst3
