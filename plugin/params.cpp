/*
 * Turns parameter values into text and 0..1 positions and back, keeps the current values, and
 * queues edits for the host. Typed text is stripped by normalise, read by readNumber, scaled by
 * its suffix and limited by clampValue, which formatting and storing use too. ParamValues finds a
 * slot by id and holds one atomic double per table row. EditRing passes edits between two threads
 * through two indices, each written by one side only.
 */
#include "plugin/params.h"

#include "plugin/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zel {

// The audio thread reads values while the main thread writes them: neither may ever wait.
static_assert(std::atomic<double>::is_always_lock_free);

namespace {

// printf's "%+.Nf": a plus sign unless the text already starts with a minus.
std::string signedFixed(double x, int decimals) {
    std::string text = fixedText(x, decimals);
    if (!text.empty() && text.front() != '-')
        text.insert(text.begin(), '+');
    return text;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower case, every white-space character removed: how typed text and labels are compared.
std::string normalise(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isBlank(c))
            out.push_back(lower(c));
    return out;
}

struct NumberRead {
    double value = 0.0;
    // Includes the sign and any "0x", so the unit suffix starts at this offset.
    size_t used = 0; // 0: no number
};

// A number too large or too small for a double: strtod's answer, an infinity or zero. The order of magnitude
// is the count of integer digits (or minus the zeros after the point) plus the exponent.
double outOfRange(std::string_view digits, bool hex) {
    const char exponentMark = hex ? 'p' : 'e';
    const size_t mark = digits.find(exponentMark);
    const std::string_view mantissa = digits.substr(0, mark);
    // "1e999" has one integer digit, so 1 + 999 = 1000 gives infinity; "0.001e-400" has two zeros
    // after the point, so -2 - 400 = -402 gives zero.
    long magnitude = 0;
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const size_t firstDigit = whole.find_first_not_of('0');
    if (firstDigit != std::string_view::npos) {
        magnitude = static_cast<long>(whole.size() - firstDigit);
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        const size_t firstFraction = fraction.find_first_not_of('0');
        magnitude =
            -static_cast<long>(firstFraction == std::string_view::npos ? fraction.size() : firstFraction);
    }
    if (mark != std::string_view::npos) {
        long exponent = 0;
        std::string_view rest = digits.substr(mark + 1);
        const bool negative = rest.starts_with('-');
        if (rest.starts_with('-') || rest.starts_with('+'))
            rest.remove_prefix(1);
        // On overflow from_chars leaves exponent at 0, so the error code must be tested as well as
        // the size.
        const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        // Only the sign of the sum matters; a bounded exponent keeps the sum from overflowing.
        if (result.ec == std::errc::result_out_of_range || exponent > (1L << 30))
            exponent = 1L << 30;
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0 ? HUGE_VAL : 0.0;
}

// The longest leading number: optional sign, then a decimal number, "inf", "infinity", "nan" or a hexadecimal
// number after "0x". from_chars takes neither a plus sign nor the "0x" prefix, so both are handled here.
NumberRead readNumber(std::string_view text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // from_chars accepts a minus of its own, so "+-5" and "--5" have to be turned away here.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        return {};
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const char* end = nullptr;
    if (last - first > 2 && first[0] == '0' && lower(first[1]) == 'x') {
        const auto hex = std::from_chars(first + 2, last, value, std::chars_format::hex);
        if (hex.ec == std::errc::result_out_of_range)
            value = outOfRange(std::string_view(first + 2, hex.ptr), true);
        // Without a hex digit after "0x", end stays null and the decimal read below takes just the
        // "0".
        if (hex.ec != std::errc::invalid_argument)
            end = hex.ptr;
    }
    if (end == nullptr) {
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            return {};
        if (result.ec == std::errc::result_out_of_range)
            value = outOfRange(std::string_view(first, result.ptr), false);
        end = result.ptr;
    }
    return {negative ? -value : value, static_cast<size_t>(end - text.data())};
}

double roundHalfAway(double x) {
    return std::round(x);
}

} // namespace

double ParamDescriptor::clampValue(double x) const {
    double c = x;
    if (c < min)
        c = min;
    else if (c > max)
        c = max;
    return stepped() ? roundHalfAway(c) : c;
}

double ParamDescriptor::toNormalised(double x) const {
    const double c = clampValue(x);
    // From 20 to 20000, 200 gives log(10) / log(1000) = 1/3, and fromNormalised(1/3) leads back to
    // 200. If min is not above 0, both functions fall back to a linear scale.
    if (logarithmic && min > 0.0 && max > min)
        return std::log(c / min) / std::log(max / min);
    if (max == min)
        return 0.0;
    return (c - min) / (max - min);
}

double ParamDescriptor::fromNormalised(double n) const {
    double limited = n;
    if (limited < 0.0)
        limited = 0.0;
    else if (limited > 1.0)
        limited = 1.0;
    const double v = (logarithmic && min > 0.0 && max > min) ? min * std::pow(max / min, limited)
                                                             : min + (max - min) * limited;
    // Clamping removes any rounding error past the limits and snaps stepped kinds: 0.6 on a Choice
    // from 0 to 3 gives 1.8, then 2.
    return clampValue(v);
}

std::string ParamDescriptor::formatValue(double x) const {
    const double c = clampValue(x);
    switch (kind) {
    case ParamKind::Decibels:
        if (minusInfinityAtMin && c <= min)
            return "-inf dB";
        // Values that would round to zero get no sign; -0.04 would otherwise read "-0.0 dB".
        if (std::fabs(c) < 0.05)
            return "0.0 dB";
        return signedFixed(c, 1) + " dB";
    case ParamKind::Percent:
        return fixedText(c, 0) + " %";
    case ParamKind::Hertz:
        return hertzText(c);
    case ParamKind::Milliseconds:
        // The rounded value picks the unit, so 999.7 reads "1.00 s" and not "1000 ms".
        if (roundHalfAway(c) < 1000.0)
            return fixedText(c, 0) + " ms";
        return fixedText(c / 1000.0, 2) + " s";
    case ParamKind::Pan:
        if (std::fabs(c) < 0.5)
            return "C";
        return (c < 0.0 ? "L" : "R") + fixedText(std::fabs(c), 0);
    case ParamKind::Toggle:
        return c > 0.5 ? "On" : "Off";
    case ParamKind::Choice:
        // NaN must not reach the cast to an index, and max may lie past the last label; both cases
        // are shown as a number.
        if (std::isfinite(c)) {
            const double whole = std::trunc(c);
            if (whole >= 0.0 && whole < static_cast<double>(labelCount) && labels != nullptr)
                return std::string(labels[static_cast<size_t>(whole)]);
        }
        return fixedText(c, 0);
    case ParamKind::Plain:
    default:
        return fixedText(c, 2);
    }
}

std::optional<double> ParamDescriptor::parseValue(std::string_view text) const {
    const std::string copy = normalise(text);
    if (copy.empty())
        return std::nullopt;

    if (kind == ParamKind::Toggle) {
        if (copy == "on" || copy == "1")
            return 1.0;
        if (copy == "off" || copy == "0")
            return 0.0;
        return std::nullopt;
    }
    // Labels are tried before numbers. Text that matches none is read as a number below, so "2"
    // gives the value 2, limited to the range.
    if (kind == ParamKind::Choice && labels != nullptr) {
        for (uint64_t i = 0; i < labelCount; ++i)
            if (normalise(labels[i]) == copy)
                return static_cast<double>(i);
    }
    if (kind == ParamKind::Decibels && copy.size() > 3 && copy.starts_with("-inf"))
        return min;

    std::optional<double> number;
    if (kind == ParamKind::Pan && copy == "c")
        return 0.0;
    // The side comes first: "L30" gives -30 and "R30" gives 30. A plain "-30" takes the other
    // branch and also gives -30.
    if (kind == ParamKind::Pan && (copy.front() == 'l' || copy.front() == 'r')) {
        const NumberRead read = readNumber(std::string_view(copy).substr(1));
        if (read.used == 0)
            return std::nullopt;
        number = copy.front() == 'l' ? -read.value : read.value;
    } else {
        const NumberRead read = readNumber(copy);
        if (read.used == 0)
            return std::nullopt;
        const std::string_view suffix = std::string_view(copy).substr(read.used);
        double value = read.value;
        // The first letter of the suffix decides: "2.5 kHz" and "2.5k" both give 2500. Below, "1.5
        // s" gives 1500, while "20 ms" starts with m and stays 20.
        if (kind == ParamKind::Hertz && suffix.starts_with('k'))
            value *= 1000.0;
        if (kind == ParamKind::Milliseconds && suffix.starts_with('s'))
            value *= 1000.0;
        number = value;
    }
    // A value that is not a number is refused rather than stored.
    if (std::isnan(*number))
        return std::nullopt;
    return clampValue(*number);
}

ParamValues::ParamValues(std::span<const ParamDescriptor> table)
    : table(table), values(std::make_unique<std::atomic<double>[]>(table.size())) {
    // Defaults are stored without clamping, so the table itself must keep them in range.
    for (size_t i = 0; i < table.size(); ++i)
        values[i].store(table[i].defaultValue, std::memory_order_relaxed);
}

std::ptrdiff_t ParamValues::indexOf(uint32_t id) const {
    if (id < table.size() && table[id].id == id)
        return static_cast<std::ptrdiff_t>(id);
    // If an id repeats, the row whose index equals it wins, otherwise the first one found.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

const ParamDescriptor* ParamValues::find(uint32_t id) const {
    const std::ptrdiff_t index = indexOf(id);
    return index < 0 ? nullptr : &table[static_cast<size_t>(index)];
}

double ParamValues::searchedValue(uint32_t id) const {
    const std::ptrdiff_t index = indexOf(id);
    return index < 0 ? 0.0 : values[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

bool ParamValues::setParamValue(uint32_t id, double x) {
    const std::ptrdiff_t index = indexOf(id);
    // clampValue lets NaN through, so it is stopped here; an infinity is simply limited to the
    // range.
    if (index < 0 || std::isnan(x))
        return false;
    const size_t slot = static_cast<size_t>(index);
    values[slot].store(table[slot].clampValue(x), std::memory_order_relaxed);
    return true;
}

// The slot is filled before the release store publishes it; in the other order pop could read a
// half-written edit. The acquire on readIndex pairs with pop's release, so a slot is reused only
// once its edit has been copied out. Index 511 is followed by 0.
bool EditRing::push(const OutgoingEdit& edit) {
    const uint32_t write = writeIndex.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % kEditRingSize;
    if (next == readIndex.load(std::memory_order_acquire))
        return false;
    slots[write] = edit;
    writeIndex.store(next, std::memory_order_release);
    return true;
}

// The edit is copied out before readIndex moves on, since push may overwrite the slot as soon as
// it sees the new index.
bool EditRing::pop(OutgoingEdit& edit) {
    const uint32_t read = readIndex.load(std::memory_order_relaxed);
    if (read == writeIndex.load(std::memory_order_acquire))
        return false;
    edit = slots[read];
    readIndex.store((read + 1) % kEditRingSize, std::memory_order_release);
    return true;
}

// For the producer this is only a snapshot; for the consumer, a ring seen as not empty stays so
// until it pops.
bool EditRing::empty() const {
    return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
}

} // namespace zel
