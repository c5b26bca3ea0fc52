#include "shape/shape.h"

#include "shape/shape_math.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zel {
namespace {

static_assert(std::is_same_v<decltype(std::pow(1.0f, 1.0f)), float>, "curves are evaluated in 32-bit floats");

constexpr float kBendBase = 6.0f;

float tablePosition(std::size_t i) {
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(kTableSize);
}

// 6^-bend: a positive bend moves fast at the segment's start, a negative one at its end.
float bendExponent(float bend) {
    return std::pow(kBendBase, -bend);
}

float segmentValue(const ShapePoint& from, const ShapePoint& to, float exponent, float x) {
    float t = clampUnit((x - from.x) / std::max(kMinGap, to.x - from.x));
    return from.y + (to.y - from.y) * std::pow(t, exponent);
}

float stepValue(const Shape& shape, float x) {
    auto step = static_cast<std::size_t>(static_cast<float>(shape.stepCount) * x);
    return shape.levels[std::min<std::size_t>(step, shape.stepCount - 1)];
}

} // namespace

float Shape::valueAt(float x) const {
    x = clampUnit(x);
    if (kind == ShapeKind::Steps) {
        return stepValue(*this, x);
    }
    std::size_t b = 1;
    while (b < pointCount - 1 && x > points[b].x) {
        ++b;
    }
    return segmentValue(points[b - 1], points[b], bendExponent(points[b - 1].bend), x);
}

void Shape::render(float* table) const {
    if (kind == ShapeKind::Steps) {
        for (std::size_t i = 0; i < kTableSize; ++i) {
            table[i] = stepValue(*this, tablePosition(i));
        }
        return;
    }
    // Positions only grow, so the segment search resumes where the previous entry found its segment
    // and each segment's exponent is computed once; the values are those of valueAt.
    std::size_t b = 1;
    float exponent = bendExponent(points[0].bend);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        float x = tablePosition(i);
        while (b < pointCount - 1 && x > points[b].x) {
            ++b;
            exponent = bendExponent(points[b - 1].bend);
        }
        table[i] = segmentValue(points[b - 1], points[b], exponent, x);
    }
}

} // namespace zel
