/*
 * Edits a shape and converts it to and from text. A shape holds both a curve, as points in
 * ascending x from 0 to 1, and a row of step levels; kind says which one is in force, and text and
 * comparison cover both. Reading checks every field on a scratch shape before replacing the
 * current one. The editing methods rely on at least two points being present, and keep the two end
 * points at their x while changing what lies between.
 */
#include "shape/shape.h"

#include "shape/shape_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

namespace zel {
namespace {

// Reading and writing share these words, so changing one makes texts written earlier unreadable.
constexpr std::string_view kCurveWord = "curve";
constexpr std::string_view kStepsWord = "steps";
constexpr int kWrittenDigits = 5;

using NumberBuffer = std::array<char, 32>;

// Five significant digits, shortest form (as "%.5g" in the C locale).
std::string_view formatNumber(NumberBuffer& buffer, float value) {
    // The returned view points into the caller's buffer and is valid only as long as that is. The
    // longest results, such as -1.1755e-38, fit easily.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::general, kWrittenDigits);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

void appendNumber(std::string& out, float value) {
    NumberBuffer buffer;
    out.append(formatNumber(buffer, value));
}

// A whole piece as one finite number; no sign but '-', no blanks, nothing left over.
std::optional<float> readNumber(std::string_view piece) {
    float value = 0.0f;
    auto result =
        std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which is why finiteness is tested separately.
    if (result.ec != std::errc{} || result.ptr != piece.data() + piece.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The value as it comes back after being written, so reading can refuse points that would merge.
float asWritten(float value) {
    NumberBuffer buffer;
    return readNumber(formatNumber(buffer, value)).value_or(value);
}

// Cuts at each separator; one separator at the very end is tolerated, any other empty piece fails.
std::optional<std::vector<std::string_view>> splitList(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // With ' ' as separator, "a b " gives two pieces, because start then equals the size and the
    // loop ends; "a  b" fails on the empty piece between.
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end == start) {
            return std::nullopt;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.empty()) {
        return std::nullopt;
    }
    return pieces;
}

// Reads exactly three numbers, "x,y,bend". A trailing comma fails, because the empty rest is not a
// number.
std::optional<ShapePoint> readPoint(std::string_view piece) {
    std::array<float, 3> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = std::min(piece.find(',', start), piece.size());
        auto number = readNumber(piece.substr(start, end - start));
        // The count is tested before storing, so a fourth number is refused instead of written
        // past the array.
        if (!number || count == numbers.size()) {
            return std::nullopt;
        }
        numbers[count++] = *number;
        if (end == piece.size()) {
            break;
        }
        start = end + 1;
    }
    if (count != numbers.size()) {
        return std::nullopt;
    }
    return ShapePoint{numbers[0], numbers[1], numbers[2]};
}

bool isUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

// Fills shape while still checking, so after a false result its points are partly overwritten;
// parse therefore passes a scratch shape.
bool readPoints(std::string_view field, Shape& shape) {
    auto pieces = splitList(field, ' ');
    if (!pieces || pieces->size() > kMaxPoints) {
        return false;
    }
    std::size_t count = 0;
    for (std::string_view piece : *pieces) {
        auto point = readPoint(piece);
        if (!point || !isUnit(point->x) || !isUnit(point->y) || std::fabs(point->bend) > 1.0f) {
            return false;
        }
        // x must still ascend after rounding to five digits: 0.123456 and 0.123457 both write as
        // 0.12346 and are refused, as toText would produce a text that cannot be read back.
        if (count > 0 && !(asWritten(point->x) > asWritten(shape.points[count - 1].x))) {
            return false;
        }
        shape.points[count++] = *point;
    }
    shape.pointCount = count;
    return count >= 2 && shape.points[0].x == 0.0f && shape.points[count - 1].x == 1.0f;
}

// Any count from 1 to kMaxSteps is accepted. splitList refuses an empty field, so stepCount cannot
// become 0 here.
bool readLevels(std::string_view field, Shape& shape) {
    auto pieces = splitList(field, ' ');
    if (!pieces || pieces->size() > kMaxSteps) {
        return false;
    }
    std::size_t count = 0;
    for (std::string_view piece : *pieces) {
        auto level = readNumber(piece);
        if (!level || !isUnit(*level)) {
            return false;
        }
        shape.levels[count++] = *level;
    }
    shape.stepCount = count;
    return true;
}

std::optional<ShapeKind> readKind(std::string_view word) {
    if (word == kCurveWord) {
        return ShapeKind::Curve;
    }
    if (word == kStepsWord) {
        return ShapeKind::Steps;
    }
    return std::nullopt;
}

} // namespace

// Accepts "kind;points;levels", for example "curve;0,0,0 1,1,0;1". Both lists are required
// whatever the kind, and a third semicolon fails as part of a level.
bool Shape::parse(std::string_view text) {
    std::size_t first = text.find(';');
    if (text.empty() || first == std::string_view::npos || first + 1 == text.size()) {
        return false;
    }
    std::size_t second = text.find(';', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    auto kindRead = readKind(text.substr(0, first));
    if (!kindRead) {
        return false;
    }
    // Everything is read into a local shape, so a refused text leaves this one unchanged.
    Shape result;
    result.kind = *kindRead;
    if (!readPoints(text.substr(first + 1, second - first - 1), result) ||
        !readLevels(text.substr(second + 1), result)) {
        return false;
    }
    *this = result;
    return true;
}

// Writes the form parse reads, with values rounded to five digits, so a shape read back can differ
// slightly from the one written.
std::string Shape::toText() const {
    std::string out;
    out.reserve(32 + pointCount * 24 + stepCount * 8);
    out.append(kind == ShapeKind::Steps ? kStepsWord : kCurveWord);
    out.push_back(';');
    for (std::size_t i = 0; i < pointCount; ++i) {
        if (i > 0) {
            out.push_back(' ');
        }
        appendNumber(out, points[i].x);
        out.push_back(',');
        appendNumber(out, points[i].y);
        out.push_back(',');
        appendNumber(out, points[i].bend);
    }
    out.push_back(';');
    for (std::size_t i = 0; i < stepCount; ++i) {
        if (i > 0) {
            out.push_back(' ');
        }
        appendNumber(out, levels[i]);
    }
    return out;
}

// Returns the new point's index, which is at least 1, or -1 when the list is full or x is closer
// than kMinGap to a neighbour.
int Shape::insertPoint(float x, float y) {
    if (pointCount >= kMaxPoints) {
        return -1;
    }
    x = clampUnit(x);
    std::size_t i = 1;
    // Stops at the last point at the latest, so i always has a neighbour on its left and a point
    // to push right.
    while (i < pointCount - 1 && x > points[i].x) {
        ++i;
    }
    if (x - points[i - 1].x < kMinGap || points[i].x - x < kMinGap) {
        return -1;
    }
    std::copy_backward(points.begin() + static_cast<std::ptrdiff_t>(i),
                       points.begin() + static_cast<std::ptrdiff_t>(pointCount),
                       points.begin() + static_cast<std::ptrdiff_t>(pointCount + 1));
    // A bend belongs to the segment starting at its point, so splitting a segment gives both
    // halves the bend of the old one.
    points[i] = ShapePoint{x, clampUnit(y), points[i - 1].bend};
    ++pointCount;
    return static_cast<int>(i);
}

void Shape::movePoint(std::size_t index, float x, float y) {
    if (index >= pointCount) {
        return;
    }
    points[index].y = clampUnit(y);
    // The end points move in height only; their x must stay 0 and 1.
    if (index == 0 || index == pointCount - 1) {
        return;
    }
    float previous = points[index - 1].x;
    float lower = previous + kMinGap;
    float upper = points[index + 1].x - kMinGap;
    float moved = std::min(upper, clampTo(x, lower, 1.0f));
    // When the neighbours are closer than two gaps the upper limit wins, unless that would pass
    // the left neighbour (only possible in read texts); then the point stays where it is.
    if (moved > previous) {
        points[index].x = moved;
    }
}

// The end points cannot be removed. The segment left of the removed point now reaches to the next
// one and keeps its own bend.
void Shape::removePoint(std::size_t index) {
    if (index == 0 || index >= pointCount - 1) {
        return;
    }
    std::copy(points.begin() + static_cast<std::ptrdiff_t>(index + 1),
              points.begin() + static_cast<std::ptrdiff_t>(pointCount),
              points.begin() + static_cast<std::ptrdiff_t>(index));
    --pointCount;
}

// The last point starts no segment, so its bend is not settable.
void Shape::setBend(std::size_t index, float bend) {
    if (index < pointCount - 1) {
        points[index].bend = clampTo(bend, -1.0f, 1.0f);
    }
}

void Shape::setLevel(std::size_t index, float level) {
    if (index < stepCount) {
        levels[index] = clampUnit(level);
    }
}

bool Shape::doubleSteps() {
    if (2 * stepCount > kMaxSteps) {
        return false;
    }
    // Runs from the back because the writes at 2k and 2k + 1 would otherwise overwrite levels not
    // yet read. Levels 1 0 become 1 1 0 0, which sounds the same at twice the resolution.
    for (std::size_t k = stepCount; k-- > 0;) {
        levels[2 * k] = levels[k];
        levels[2 * k + 1] = levels[k];
    }
    stepCount *= 2;
    return true;
}

bool Shape::halveSteps() {
    // Halving a single step would leave none, and the lookup of a step's value needs at least one.
    if (stepCount == 1) {
        return false;
    }
    // Keeps the even-numbered levels, which exactly undoes doubleSteps. An odd count rounds down:
    // of five levels, the first and third remain.
    std::size_t half = stepCount / 2;
    for (std::size_t i = 0; i < half; ++i) {
        levels[i] = levels[2 * i];
    }
    stepCount = half;
    return true;
}

// One step of a freehand stroke: drops the inner points passed over on the way from fromX to toX,
// then lays a point at toX. With points at 0.2 and 0.4, a step from 0.2 to 0.5 drops 0.4, keeps
// 0.2 and adds 0.5.
void Shape::drawStroke(float fromX, float toX, float y) {
    float from = clampUnit(fromX);
    float x = clampUnit(toX);
    // The point at `from` is the one the stroke's previous step laid: a stroke keeps what it draws.
    const auto covered = [from, x](const ShapePoint& p) {
        // Without sideways movement only a point at exactly x is dropped, so that it can be laid
        // again at the new height.
        if (from == x)
            return p.x == x;
        return from < x ? p.x > from && p.x <= x : p.x >= x && p.x < from;
    };
    // The range leaves out both end points, which a stroke must not remove.
    auto first = points.begin() + 1;
    auto last = points.begin() + static_cast<std::ptrdiff_t>(pointCount - 1);
    auto kept = std::remove_if(first, last, covered);
    std::copy(last, last + 1, kept);
    pointCount -= static_cast<std::uint64_t>(last - kept);

    // At the borders the end point takes the height, as no point may be inserted there.
    if (x == 0.0f) {
        points[0].y = clampUnit(y);
    } else if (x == 1.0f) {
        points[pointCount - 1].y = clampUnit(y);
    } else if (int added = insertPoint(x, y); added > 0) {
        // insertPoint copied the left neighbour's bend; clearing both makes the drawn segments
        // straight on either side of the new point.
        points[static_cast<std::size_t>(added)].bend = 0.0f;
        points[static_cast<std::size_t>(added) - 1].bend = 0.0f;
    }
}

// Compares only the points and levels in use, since removing points or halving steps leaves old
// values behind the counts. Differing counts make the shapes unequal, as do differences in the
// list that kind does not select.
bool operator==(const Shape& a, const Shape& b) {
    auto samePoint = [](const ShapePoint& p, const ShapePoint& q) {
        return p.x == q.x && p.y == q.y && p.bend == q.bend;
    };
    auto pointsEnd = [](const Shape& s) {
        return s.points.begin() + static_cast<std::ptrdiff_t>(s.pointCount);
    };
    auto levelsEnd = [](const Shape& s) {
        return s.levels.begin() + static_cast<std::ptrdiff_t>(s.stepCount);
    };
    return a.kind == b.kind &&
           std::equal(a.points.begin(), pointsEnd(a), b.points.begin(), pointsEnd(b), samePoint) &&
           std::equal(a.levels.begin(), levelsEnd(a), b.levels.begin(), levelsEnd(b));
}

} // namespace zel
