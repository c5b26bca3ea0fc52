#pragma once
// The state text: "zel-state 1", one line per parameter, then number lines, then "text." lines. The host's
// state, presets, snapshots and the A/B other setting all use it, and every load goes through readStateText.
#include "plugin/params.h"
#include "plugin/state_types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

inline constexpr std::string_view kStateHeader = "zel-state 1";
inline constexpr std::string_view kTextKeyPrefix = "text.";
// The longest state text a face reads from a host's stream: far beyond any real state (a few kB), and short
// of what an endless stream from a broken host would take before memory runs out.
inline constexpr size_t kMaxStateTextBytes = size_t{64} << 20;

// printf's "%.17g" without the locale, so every double reads back to itself.
std::string formatStateNumber(double x);

// The number at the start of a value: an optional "-", digits with an optional point and exponent; what
// follows is ignored. No "+", no blanks, no hexadecimal. "inf" and "infinity" in any case, and literals
// beyond a double's range, give the infinity or zero they lie towards, so the caller's clamp takes them to
// the end of its range; only NaN gives nothing, so such a line keeps the old setting.
std::optional<double> readStateNumber(std::string_view value);

// The writer shared by the full state, the preset text and the snapshot text: the header, the parameter
// lines, then the given number and text lines in order.
std::string writeStateText(const ParamValues& values, std::span<const NumberEntry> numbers = {},
                           std::span<const TextEntry> texts = {});

// "key=value\n". Line breaks in the value are dropped: a line feed would split the line and inject
// settings, and a carriage return at its end would be lost on reading anyway.
void appendTextLine(std::string& out, std::string_view key, std::string_view value);

// Sets every parameter the text names (clamped as setParamValue does) and collects the other number lines
// into `numbers` (always emptied first) and the "text." lines into `texts` when it is given. False, with
// nothing changed, when the text does not begin with the header.
bool readStateText(std::string_view text, ParamValues& values, std::vector<NumberEntry>& numbers,
                   std::vector<TextEntry>* texts);

// The one text value that holds line breaks ("zel.other") is written with "\\" and "\n" escapes; carriage
// returns are dropped.
std::string escapeStateText(std::string_view text);
std::string unescapeStateText(std::string_view text);

} // namespace zel
