/*
 * Matches a typed name against a list, ignoring ASCII case. One function accepts a single
 * unambiguous match; the other ranks suggestions by containment and edit distance. Both compare
 * lowered copies but return the names as listed.
 */
#include "tools/host/preset_names.h"

#include "tools/host/numbers.h"

#include <algorithm>
#include <numeric>

namespace zel::host {

namespace {

// Edits (insert, delete, replace one byte) that turn one text into the other.
size_t editDistance(const std::string& from, const std::string& to) {
    // Two rows of the edit-distance table are enough, as each cell needs only its left, upper and
    // upper-left neighbours. The first row counts insertions from an empty text: 0, 1, 2 and so
    // on.
    std::vector<size_t> previous(to.size() + 1);
    std::vector<size_t> current(to.size() + 1);
    std::iota(previous.begin(), previous.end(), size_t{0});
    for (size_t i = 1; i <= from.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= to.size(); ++j) {
            const size_t replace = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
        }
        std::swap(previous, current);
    }
    // The swap leaves the last finished row in `previous`. An empty `from` skips the loop and
    // gives to.size().
    return previous[to.size()];
}

// A third of the typed name's length, at least one: "Shufle" finds "Shuffle", "Pomp" finds nothing random.
size_t allowedMistakes(const std::string& wanted) {
    // Integer division: 6 letters allow 2 mistakes, while 1 to 5 letters allow 1.
    return std::max<size_t>(1, wanted.size() / 3);
}

// Sorts containing names first, then by fewer edits, then by list position, so ties come out in a
// fixed order.
struct Candidate {
    bool contains = false;
    size_t distance = 0;
    size_t index = 0;

    bool operator<(const Candidate& other) const {
        if (contains != other.contains) {
            return contains;
        }
        if (distance != other.distance) {
            return distance < other.distance;
        }
        return index < other.index;
    }
};

} // namespace

std::optional<std::string> caseInsensitiveMatch(const std::vector<std::string>& names,
                                                const std::string& wanted) {
    const std::string folded = lowerCase(wanted);
    std::optional<std::string> match;
    for (const std::string& name : names) {
        if (lowerCase(name) != folded) {
            continue;
        }
        if (match) {
            return std::nullopt; // "soft pump" for both "Soft Pump" and "Soft pump": the user has to choose
        }
        match = name;
    }
    return match;
}

std::vector<std::string> nearestNames(const std::vector<std::string>& names, const std::string& wanted,
                                      size_t count) {
    const std::string folded = lowerCase(wanted);
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = lowerCase(names[i]);
        // find reports an empty text inside every name, so an empty `wanted` is kept from matching
        // the whole list.
        const bool contains = !folded.empty() && name.find(folded) != std::string::npos;
        const size_t distance = editDistance(folded, name);
        // A containing name is kept whatever its distance: "pump" finds "soft pump" at 5 edits,
        // though only 1 is allowed.
        if (contains || distance <= allowedMistakes(folded)) {
            candidates.push_back({contains, distance, i});
        }
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::string> nearest;
    for (const Candidate& candidate : candidates) {
        if (nearest.size() == count) {
            break;
        }
        nearest.push_back(names[candidate.index]);
    }
    return nearest;
}

} // namespace zel::host
