#pragma once
// Four floats at a time for the audio path, with the exact rules of the scalar code it replaces: every lane
// rounds as the scalar operation would, and min4/max4 keep the scalar tie and NaN rules of std::min and
// std::max (the second operand wins unless the first is strictly smaller or larger). Processors without
// SSE2 get the same operations one lane at a time.
#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#else
#include <array>
#include <cmath>
#endif

namespace orv {

// The mask with a bit for each of the four lanes.
inline constexpr int kAllLanes = 0xf;

#if defined(__SSE2__) || defined(_M_X64)

struct Float4 {
    __m128 v;
};

inline Float4 load4(const float* p) {
    return {_mm_loadu_ps(p)};
}
inline void store4(float* p, Float4 a) {
    _mm_storeu_ps(p, a.v);
}
inline Float4 splat4(float x) {
    return {_mm_set1_ps(x)};
}
inline Float4 operator+(Float4 a, Float4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline Float4 operator-(Float4 a, Float4 b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline Float4 operator*(Float4 a, Float4 b) {
    return {_mm_mul_ps(a.v, b.v)};
}
// Per lane: x < lo ? x : lo, which is std::min(lo, x).
inline Float4 min4(Float4 x, Float4 lo) {
    return {_mm_min_ps(x.v, lo.v)};
}
// Per lane: x > hi ? x : hi, which is std::max(hi, x).
inline Float4 max4(Float4 x, Float4 hi) {
    return {_mm_max_ps(x.v, hi.v)};
}
// The lanes' least and greatest, in no set order of lanes.
inline float lowestLane(Float4 a) {
    const __m128 half = _mm_min_ps(a.v, _mm_movehl_ps(a.v, a.v));
    return _mm_cvtss_f32(_mm_min_ss(half, _mm_shuffle_ps(half, half, 1)));
}
inline float highestLane(Float4 a) {
    const __m128 half = _mm_max_ps(a.v, _mm_movehl_ps(a.v, a.v));
    return _mm_cvtss_f32(_mm_max_ss(half, _mm_shuffle_ps(half, half, 1)));
}
// A bit per lane, lane 0 lowest: a == b (so +0 and -0 are equal, NaN equals nothing).
inline int equalMask(Float4 a, Float4 b) {
    return _mm_movemask_ps(_mm_cmpeq_ps(a.v, b.v));
}
// Lanes in memory order.
inline Float4 set4(float a, float b, float c, float d) {
    return {_mm_setr_ps(a, b, c, d)};
}
// std::fabs per lane: the sign bit cleared.
inline Float4 abs4(Float4 a) {
    return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
// Whether a < b in any lane; a NaN lane is not less.
inline bool anyLess(Float4 a, Float4 b) {
    return _mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)) != 0;
}

#else

struct Float4 {
    std::array<float, 4> v;
};

inline Float4 load4(const float* p) {
    return {{p[0], p[1], p[2], p[3]}};
}
inline void store4(float* p, Float4 a) {
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline Float4 splat4(float x) {
    return {{x, x, x, x}};
}
template <class Op>
inline Float4 lanewise(Float4 a, Float4 b, Op op) {
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op(a.v[i], b.v[i]);
    return r;
}
inline Float4 operator+(Float4 a, Float4 b) {
    return lanewise(a, b, [](float x, float y) { return x + y; });
}
inline Float4 operator-(Float4 a, Float4 b) {
    return lanewise(a, b, [](float x, float y) { return x - y; });
}
inline Float4 operator*(Float4 a, Float4 b) {
    return lanewise(a, b, [](float x, float y) { return x * y; });
}
inline Float4 min4(Float4 x, Float4 lo) {
    return lanewise(x, lo, [](float a, float b) { return a < b ? a : b; });
}
inline Float4 max4(Float4 x, Float4 hi) {
    return lanewise(x, hi, [](float a, float b) { return a > b ? a : b; });
}
inline Float4 set4(float a, float b, float c, float d) {
    return {{a, b, c, d}};
}
inline int equalMask(Float4 a, Float4 b) {
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= a.v[i] == b.v[i] ? 1 << i : 0;
    return mask;
}
inline float lowestLane(Float4 a) {
    float m = a.v[0];
    for (int i = 1; i < 4; ++i)
        m = a.v[i] < m ? a.v[i] : m;
    return m;
}
inline float highestLane(Float4 a) {
    float m = a.v[0];
    for (int i = 1; i < 4; ++i)
        m = a.v[i] > m ? a.v[i] : m;
    return m;
}
inline Float4 abs4(Float4 a) {
    for (float& x : a.v)
        x = std::fabs(x);
    return a;
}
inline bool anyLess(Float4 a, Float4 b) {
    for (int i = 0; i < 4; ++i)
        if (a.v[i] < b.v[i])
            return true;
    return false;
}

#endif

// The lowest lane whose bit is set in a non-zero mask.
inline float firstLane(Float4 a, int mask) {
    float lanes[4];
    store4(lanes, a);
    return lanes[std::countr_zero(static_cast<unsigned>(mask))];
}

} // namespace orv
