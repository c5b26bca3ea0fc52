/*
 * Resolves the parameter names and values a user types. find tries the reported names first and
 * only on a miss has learnStateKeys save the plug-in's state and pair its lines with the
 * parameters by position. readValue then turns text into a value for the parameter found.
 */
#include "tools/host/param_lookup.h"

#include "tools/host/host_error.h"
#include "tools/host/numbers.h"

#include <algorithm>
#include <cmath>

namespace zel::host {

namespace {

std::string knownNames(const std::vector<ParamInfo>& params) {
    std::string names;
    for (const ParamInfo& param : params) {
        names += names.empty() ? "" : ", ";
        names += param.name;
    }
    return names.empty() ? "none" : names;
}

// The tolerance is relative: 1000 matches within 0.000001. The equality test comes first for equal
// infinities, whose difference is NaN.
bool sameValue(double a, double b) {
    return a == b || std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

// Returns views into text, which must outlive them. Empty lines inside the text are kept so that
// positions hold, but a final newline adds no line: "a\nb\n" gives two.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        result.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return result;
}

} // namespace

ParamLookup::ParamLookup(const PluginSession& session) : session_(session), params_(session.params()) {}

const ParamInfo& ParamLookup::find(std::string_view key) {
    const std::string wanted = lowerCase(trim(key));
    for (const ParamInfo& param : params_) {
        if (lowerCase(param.name) == wanted) {
            return param;
        }
    }
    learnStateKeys();
    for (size_t i = 0; i < stateKeys_.size(); ++i) {
        if (lowerCase(stateKeys_[i]) == wanted) {
            // stateKeys_ covers an unbroken run from the first parameter, so the same index fits
            // both lists. The reference lasts as long as this lookup.
            return params_[i];
        }
    }
    throw HostError("plug-in has no parameter '" + std::string(key) +
                    "' (parameters: " + knownNames(params_) + ")");
}

double ParamLookup::readValue(const ParamInfo& param, std::string_view text) const {
    const std::string_view typed = trim(text);
    // The plug-in goes first, since it may read units or value names that a plain number parser
    // refuses.
    if (const auto value = session_.textToValue(param.id, typed)) {
        return *value;
    }
    if (const auto value = parseNumber(typed)) {
        return *value;
    }
    throw HostError("cannot read '" + std::string(text) + "' as a value of " + param.name);
}

// A state text of "key=value" lines that lists the parameters first, in their order, reveals their keys. Each
// key is trusted only when its value matches the parameter's current value, so other state formats teach
// nothing.
void ParamLookup::learnStateKeys() {
    if (keysLearned_) {
        return;
    }
    // Set before any early return, so a state that cannot be saved or read is not tried again.
    keysLearned_ = true;
    if (!session_.hasState()) {
        return;
    }
    std::string state;
    try {
        state = session_.saveState();
    } catch (const HostError&) {
        return;
    }
    const std::vector<std::string_view> stateLines = lines(state);
    // The first line is skipped, so parameter i is compared with line i + 1. If the second
    // parameter is at 0.5 and the third line is "mix=0.5", its key becomes "mix".
    for (size_t i = 0; i < params_.size() && i + 1 < stateLines.size(); ++i) {
        const std::string_view line = stateLines[i + 1];
        const size_t equals = line.find('=');
        const auto current = session_.paramValue(params_[i].id);
        const auto saved =
            equals == std::string_view::npos ? std::nullopt : parseNumber(line.substr(equals + 1));
        if (!current || !saved || !sameValue(*current, *saved)) {
            // Stops at the first mismatch instead of skipping it, because a gap would shift later
            // keys onto the wrong parameters.
            break;
        }
        stateKeys_.emplace_back(line.substr(0, equals));
    }
}

} // namespace zel::host
