#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel {

// How a value is shown and typed. Values outside the list are shown like Plain.
enum class ParamKind : int32_t {
    Plain = 0,
    Decibels = 1,
    Percent = 2,
    Hertz = 3,
    Milliseconds = 4,
    Pan = 5,
    Toggle = 6,
    Choice = 7,
};

// One parameter, a constant record. Values are in the parameter's own units.
struct ParamDescriptor {
    uint32_t id = 0;
    std::string_view key{};
    std::string_view name{};
    ParamKind kind = ParamKind::Plain;
    double min = 0.0;
    double max = 1.0;
    double defaultValue = 0.0;
    const std::string_view* labels = nullptr; // Choice labels in value order
    uint64_t labelCount = 0;
    bool logarithmic = false;        // min must be above 0
    bool minusInfinityAtMin = false; // Decibels only
    std::string_view help{};
    bool hidden = false;

    // Toggle and Choice hold whole numbers only.
    bool stepped() const { return kind == ParamKind::Toggle || kind == ParamKind::Choice; }
    // Limits to min..max, then rounds stepped kinds (halves away from zero). NaN passes unchanged.
    double clampValue(double x) const;
    double toNormalised(double x) const;
    double fromNormalised(double n) const;
    // The value's text; independent of the process locale.
    std::string formatValue(double x) const;
    // Reads typed text: case and white space do not matter, unit suffixes are understood.
    std::optional<double> parseValue(std::string_view text) const;
};

// The value store: one double per descriptor, in table order. The table is not copied and must outlive the
// store. Values are shared by the main and the audio thread; each is read and written whole, without a lock.
class ParamValues final {
public:
    explicit ParamValues(std::span<const ParamDescriptor> table);

    std::span<const ParamDescriptor> descriptors() const { return table; }
    size_t count() const { return table.size(); }
    // The slot of an id, or -1. Constant time when ids equal their row index.
    std::ptrdiff_t indexOf(uint32_t id) const;
    const ParamDescriptor* find(uint32_t id) const;

    // An id not in the table reads 0. Inline for ids that equal their row index, as the audio thread reads
    // a dozen values per process call.
    double paramValue(uint32_t id) const {
        if (id < table.size() && table[id].id == id)
            return values[id].load(std::memory_order_relaxed);
        return searchedValue(id);
    }
    // Stores the clamped value. False, with nothing changed, for an unknown id or a value that is not a
    // number.
    bool setParamValue(uint32_t id, double x);
    // Any thread: counts the stores so far. A reader that saw a count, and then the values, sees a new count
    // after any later store (acquire pairs with the store's release), so one load tells it whether to read
    // the values again.
    uint64_t version() const { return stores.load(std::memory_order_acquire); }

private:
    double searchedValue(uint32_t id) const;

    std::span<const ParamDescriptor> table;
    std::unique_ptr<std::atomic<double>[]> values;
    std::atomic<uint64_t> stores{0};
};

// One editor change waiting to be reported to the host.
struct OutgoingEdit {
    enum Kind : uint8_t { GestureBegin = 0, Value = 1, GestureEnd = 2 };

    uint8_t kind = Value;
    uint32_t id = 0;
    double value = 0.0; // 0 for gestures
};

inline constexpr size_t kEditRingSize = 512;

// Single producer (the main thread), single consumer (whichever thread runs process or flush).
// One slot always stays free, so at most kEditRingSize - 1 edits wait.
class EditRing final {
public:
    // False when the ring is full; the edit is then dropped.
    bool push(const OutgoingEdit& edit);
    bool pop(OutgoingEdit& edit);
    bool empty() const;

private:
    std::array<OutgoingEdit, kEditRingSize> slots{};
    std::atomic<uint32_t> writeIndex{0};
    std::atomic<uint32_t> readIndex{0};
};

} // namespace zel
