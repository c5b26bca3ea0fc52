#include "shape/shape.h"

#include "shape/shape_math.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zel {
namespace {

constexpr std::array<std::uint64_t, 3> kDiceStepCounts = {8, 16, 32};
// A step is open with a chance from kOpenChance (complexity 0) to twice that (complexity 1).
constexpr float kOpenChance = 0.35f;
// Extra points between the two ends at complexity 1.
constexpr float kMaxInnerPoints = 7.0f;
// An interior point moves by at most half of this share of the spacing either way, so the points stay in
// order.
constexpr float kJitterShare = 0.5f;
// Bends are drawn from -kBendSpread / 2 to kBendSpread / 2.
constexpr float kBendSpread = 1.5f;
constexpr float kFlipChance = 0.2f;
constexpr float kNudge = 0.15f;

// 24 random bits of one output as a float in [0, 1).
float uniform(std::mt19937& generator) {
    return static_cast<float>(generator() >> 8) * 0x1p-24f;
}

void rollSteps(Shape& shape, std::mt19937& generator, float complexity) {
    const float counts = static_cast<float>(kDiceStepCounts.size());
    auto choice =
        std::min<std::size_t>(static_cast<std::size_t>(complexity * counts), kDiceStepCounts.size() - 1);
    shape.stepCount = kDiceStepCounts[choice];
    float openChance = complexity * kOpenChance + kOpenChance;
    for (std::size_t i = 0; i < shape.stepCount; ++i) {
        shape.levels[i] = openChance > uniform(generator) ? 1.0f : 0.0f;
    }
    shape.levels[0] = 1.0f; // every pattern starts open
}

void rollCurve(Shape& shape, std::mt19937& generator, float complexity) {
    shape.pointCount = static_cast<std::uint64_t>(std::round(complexity * kMaxInnerPoints)) + 2;
    std::size_t last = shape.pointCount - 1;
    float spacing = 1.0f / static_cast<float>(last);
    for (std::size_t i = 0; i <= last; ++i) {
        float jitter = uniform(generator);
        float height = uniform(generator);
        float bend = uniform(generator);
        float x = static_cast<float>(i) * spacing;
        if (i > 0 && i < last) {
            x += (jitter - 0.5f) * spacing * kJitterShare;
        }
        shape.points[i] = ShapePoint{x, height, (bend - 0.5f) * kBendSpread};
    }
    shape.points[0].x = 0.0f;
    shape.points[last] = ShapePoint{1.0f, shape.points[0].y, 0.0f}; // loops without a jump
}

} // namespace

void Shape::randomize(std::uint32_t seed, float complexity) {
    std::mt19937 generator(seed);
    float c = clampUnit(complexity);
    rollSteps(*this, generator, c);
    rollCurve(*this, generator, c);
}

void Shape::perturb(std::uint32_t seed) {
    std::mt19937 generator(seed);
    for (std::size_t i = 1; i < stepCount; ++i) {
        if (uniform(generator) < kFlipChance) {
            levels[i] = levels[i] > 0.5f ? 0.0f : 1.0f;
        }
    }
    for (std::size_t i = 0; i < pointCount; ++i) {
        float u = uniform(generator);
        points[i].y = clampUnit(points[i].y + (2.0f * u - 1.0f) * kNudge);
    }
}

} // namespace zel
