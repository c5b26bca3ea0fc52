#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zel {

inline constexpr std::size_t kMaxPoints = 128;
inline constexpr std::size_t kMaxSteps = 64;
// Point edits keep neighbours at least this far apart in x.
inline constexpr float kMinGap = 0.0005f;
// Entries of a gain table: one round of a shape.
inline constexpr std::size_t kTableSize = 2048;

enum class ShapeKind : std::int32_t { Curve = 0, Steps = 1 };

struct ShapePoint {
    float x = 0.0f;    // position in the round, 0..1
    float y = 0.0f;    // gain, 0 = silent, 1 = full volume
    float bend = 0.0f; // curvature of the segment to the next point, -1..1
};

// One volume shape over a round: a curve and a row of steps, of which `kind` says which is heard.
// A flat value without heap storage, so it can be copied whole and rendered without allocating.
// Every operation keeps: 2..kMaxPoints points, first x exactly 0, last x exactly 1, x strictly
// increasing, y and levels in 0..1, bends in -1..1, 1..kMaxSteps steps.
struct Shape final {
    ShapeKind kind = ShapeKind::Curve;
    std::array<ShapePoint, kMaxPoints> points{{{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.0f}}};
    std::uint64_t pointCount = 2;
    std::array<float, kMaxSteps> levels = allLevels(1.0f);
    std::uint64_t stepCount = 16;

    // Text form, one line: "curve;x,y,bend x,y,bend...;level level...".
    // parse replaces the whole shape, or returns false and changes nothing.
    bool parse(std::string_view text);
    std::string toText() const;

    // Returns the new point's index, or -1 when nothing was added.
    int insertPoint(float x, float y);
    void movePoint(std::size_t index, float x, float y);
    void removePoint(std::size_t index);
    // Bend of the segment that starts at point `index`.
    void setBend(std::size_t index, float bend);
    void setLevel(std::size_t index, float level);
    bool doubleSteps();
    bool halveSteps();
    // One step of a freehand stroke from the previous step's position to `toX`: clears the interior points
    // after `fromX` up to and including `toX` and puts a straight-edged point at `toX`. The point at `fromX`
    // (the previous step's) stays, so a stroke keeps every point it lays; a first step has fromX == toX.
    void drawStroke(float fromX, float toX, float y);

    // Gain at position x (clamped to 0..1).
    float valueAt(float x) const;
    // Fills kTableSize entries: entry i is the gain at (i + 0.5) / kTableSize.
    void render(float* table) const;

    // Dice: a new curve and steps, busier with higher complexity (0..1).
    void randomize(std::uint32_t seed, float complexity);
    // Mutate: flips some step levels and nudges point heights.
    void perturb(std::uint32_t seed);

    // Same kind and same points and levels in use; unused slots do not count.
    friend bool operator==(const Shape& a, const Shape& b);

private:
    static constexpr std::array<float, kMaxSteps> allLevels(float level) {
        std::array<float, kMaxSteps> result{};
        result.fill(level);
        return result;
    }
};

static_assert(std::is_trivially_copyable_v<Shape>, "shapes are copied as one block");

} // namespace zel
