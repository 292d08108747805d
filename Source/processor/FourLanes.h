#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>

namespace vd
{
/** Four readings of one channel, interpolated linearly: each pair (x[i], x[i + 1]) comes in
    one eight-byte read, and the pairs are sorted into first and second samples. The lanes
    do the arithmetic of x[i] + (x[i + 1] - x[i]) * frac. */
inline __m128 interpolateFour (const float* x, const int (&index)[4], __m128 frac)
{
    const auto pairs01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (x + index[0])),
                                       (const __m64*) (x + index[1]));
    const auto pairs23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (x + index[2])),
                                       (const __m64*) (x + index[3]));
    const auto first = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
    const auto second = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (first, _mm_mul_ps (_mm_sub_ps (second, first), frac));
}

/** The sum of the four lanes, as (v0 + v2) + (v1 + v3). */
inline float sumOfLanes (__m128 v)
{
    const auto pairs = _mm_add_ps (v, _mm_movehl_ps (v, v));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1))));
}
}
#endif
