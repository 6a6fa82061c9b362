// The cross-feed mix with held weights, on interleaved frames and on separate
// channel buffers: plain, SSE2, AVX and AVX-512 forms.
#include "effect/HeldMix.h"

// GCC 12's straight-line vectorizer, pairing the left and right halves of a
// frame, drops the rounding of a double product to float when the float is
// widened again at once (float(x)·y computed as x·y). The law rounds there, so
// that pass is off in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include <cfloat>
#include <cstdint>

// On x86 with GCC or clang the vector forms are compiled for their own
// instruction sets and chosen by what the processor offers; the shipped code
// needs nothing beyond SSE2, which every x86-64 processor has. 32-bit builds get
// them only with SSE2 arithmetic (cmake/toolchains/i686-float.cmake), where every scalar
// operation rounds at its own width as the vector lanes do. The AVX-512 form is
// left to x86-64: the emulator that runs the 32-bit tests has no AVX-512, so no
// test run could hold a 32-bit build of it against the law.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__) && FLT_EVAL_METHOD == 0)) && \
    (defined(__GNUC__) || defined(__clang__))
#define BRIVO_MIX_VECTORS 1
#if defined(__x86_64__)
#define BRIVO_MIX_AVX512 1
#else
#define BRIVO_MIX_AVX512 0
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 warns about the deliberately undefined upper halves inside its own
// AVX-512 conversion intrinsics.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#else
#define BRIVO_MIX_VECTORS 0
#endif

namespace corvane {

HeldWeights HeldWeights::Of(float gL, float gR, float sL, float sR)
{
    HeldWeights w{};
    w.gainL2 = static_cast<double>(gL) * gL;
    w.gainR2 = static_cast<double>(gR) * gR;
    w.keepL = 1.0 - sL;
    w.keepR = 1.0 - sR;
    w.sendL = sL;
    w.sendR = sR;
    w.gainL2f = static_cast<float>(w.gainL2);
    w.gainR2f = static_cast<float>(w.gainR2);
    // NaN squares compare unequal and stay with the double products.
    w.squaresAreFloats = static_cast<double>(w.gainL2f) == w.gainL2 && static_cast<double>(w.gainR2f) == w.gainR2;
    return w;
}

namespace {

void MixHeldPlain(const float* src, float* dst, std::int32_t frames, const HeldWeights& w)
{
    for (std::int32_t k = 0; k < frames; ++k) {
        const float left = src[2 * k];
        const float right = src[2 * k + 1];
        const float tL = static_cast<float>(w.gainL2 * left);
        const float tR = static_cast<float>(w.gainR2 * right);
        dst[2 * k] = static_cast<float>(w.keepL * tL + w.sendR * tR);
        dst[2 * k + 1] = static_cast<float>(w.keepR * tR + w.sendL * tL);
    }
}

// The plain form's operations, frame by frame, on separate channel buffers.
void MixHeldPlanarPlain(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                        const HeldWeights& w)
{
    for (std::int32_t k = 0; k < frames; ++k) {
        const float left = inLeft[k];
        const float right = inRight[k];
        const float tL = static_cast<float>(w.gainL2 * left);
        const float tR = static_cast<float>(w.gainR2 * right);
        outLeft[k] = static_cast<float>(w.keepL * tL + w.sendR * tR);
        outRight[k] = static_cast<float>(w.keepR * tR + w.sendL * tL);
    }
}

#if BRIVO_MIX_VECTORS
// The vector forms hold frames as (left, right) pairs of doubles: every product
// and every rounding to float is the plain form's, lane by lane, and swapping
// the two lanes of a frame puts tR beside the left output and tL beside the
// right. Addition and multiplication commute exactly, so the lane order of the
// operands does not matter. No multiply-add is fused: these targets have no FMA.

// tL and tR of two frames as doubles, each rounded to float on the way.
template <bool squaresAreFloats>
__m128d GainedSse2(__m128 in, bool high, __m128 gain2f, __m128d gain2)
{
    if (squaresAreFloats) {
        const __m128 t = _mm_mul_ps(in, gain2f);
        return _mm_cvtps_pd(high ? _mm_movehl_ps(t, t) : t);
    }
    const __m128d wide = _mm_cvtps_pd(high ? _mm_movehl_ps(in, in) : in);
    return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(wide, gain2)));
}

template <bool squaresAreFloats>
void MixHeldSse2Loop(const float* src, float* dst, std::int32_t frames, const HeldWeights& w)
{
    const __m128 gain2f = _mm_setr_ps(w.gainL2f, w.gainR2f, w.gainL2f, w.gainR2f);
    const __m128d gain2 = _mm_setr_pd(w.gainL2, w.gainR2);
    const __m128d keep = _mm_setr_pd(w.keepL, w.keepR);
    const __m128d send = _mm_setr_pd(w.sendR, w.sendL);
    std::int32_t k = 0;
    for (; k + 2 <= frames; k += 2) {
        const __m128 in = _mm_loadu_ps(src + 2 * k);
        const __m128d t1 = GainedSse2<squaresAreFloats>(in, false, gain2f, gain2);
        const __m128d t2 = GainedSse2<squaresAreFloats>(in, true, gain2f, gain2);
        const __m128d o1 = _mm_add_pd(_mm_mul_pd(keep, t1), _mm_mul_pd(send, _mm_shuffle_pd(t1, t1, 1)));
        const __m128d o2 = _mm_add_pd(_mm_mul_pd(keep, t2), _mm_mul_pd(send, _mm_shuffle_pd(t2, t2, 1)));
        _mm_storeu_ps(dst + 2 * k, _mm_movelh_ps(_mm_cvtpd_ps(o1), _mm_cvtpd_ps(o2)));
    }
    MixHeldPlain(src + 2 * k, dst + 2 * k, frames - k, w);
}

void MixHeldSse2(const float* src, float* dst, std::int32_t frames, const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldSse2Loop<true>(src, dst, frames, w);
    else MixHeldSse2Loop<false>(src, dst, frames, w);
}

// The vector forms read a group of frames before writing it; that gives the
// plain form's bits in place or on separate memory, not on partly shared memory.
// `count` floats from a and from b are the same memory or do not overlap.
bool SameOrApart(const float* a, const float* b, std::uintptr_t count)
{
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = count * sizeof(float);
    return from == to || from + bytes <= to || to + bytes <= from;
}

// Each output against each input, and the outputs against each other: the vector
// forms write a group's left outputs before its right ones, where the plain form
// alternates frame by frame.
bool PlanarSameOrApart(const float* inLeft, const float* inRight, const float* outLeft, const float* outRight,
                       std::int32_t frames)
{
    const auto count = static_cast<std::uintptr_t>(frames);
    return SameOrApart(outLeft, inLeft, count) && SameOrApart(outLeft, inRight, count) &&
           SameOrApart(outRight, inLeft, count) && SameOrApart(outRight, inRight, count) &&
           SameOrApart(outLeft, outRight, count);
}

// The planar vector forms take a group of frames from each channel, left and
// right in separate registers, so no lanes are swapped: each lane runs the plain
// form's operations on one frame. A group is read whole before its left outputs
// are written and then its right ones, which keeps in place, crossed channels and
// one output buffer exact.
template <bool squaresAreFloats>
void MixHeldPlanarSse2Loop(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           std::int32_t frames, const HeldWeights& w)
{
    const __m128 gainL2f = _mm_set1_ps(w.gainL2f);
    const __m128 gainR2f = _mm_set1_ps(w.gainR2f);
    const __m128d gainL2 = _mm_set1_pd(w.gainL2);
    const __m128d gainR2 = _mm_set1_pd(w.gainR2);
    const __m128d keepL = _mm_set1_pd(w.keepL);
    const __m128d keepR = _mm_set1_pd(w.keepR);
    const __m128d sendL = _mm_set1_pd(w.sendL);
    const __m128d sendR = _mm_set1_pd(w.sendR);
    std::int32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128 left = _mm_loadu_ps(inLeft + k);
        const __m128 right = _mm_loadu_ps(inRight + k);
        const __m128d tL1 = GainedSse2<squaresAreFloats>(left, false, gainL2f, gainL2);
        const __m128d tL2 = GainedSse2<squaresAreFloats>(left, true, gainL2f, gainL2);
        const __m128d tR1 = GainedSse2<squaresAreFloats>(right, false, gainR2f, gainR2);
        const __m128d tR2 = GainedSse2<squaresAreFloats>(right, true, gainR2f, gainR2);
        const __m128d l1 = _mm_add_pd(_mm_mul_pd(keepL, tL1), _mm_mul_pd(sendR, tR1));
        const __m128d l2 = _mm_add_pd(_mm_mul_pd(keepL, tL2), _mm_mul_pd(sendR, tR2));
        const __m128d r1 = _mm_add_pd(_mm_mul_pd(keepR, tR1), _mm_mul_pd(sendL, tL1));
        const __m128d r2 = _mm_add_pd(_mm_mul_pd(keepR, tR2), _mm_mul_pd(sendL, tL2));
        _mm_storeu_ps(outLeft + k, _mm_movelh_ps(_mm_cvtpd_ps(l1), _mm_cvtpd_ps(l2)));
        _mm_storeu_ps(outRight + k, _mm_movelh_ps(_mm_cvtpd_ps(r1), _mm_cvtpd_ps(r2)));
    }
    MixHeldPlanarPlain(inLeft + k, inRight + k, outLeft + k, outRight + k, frames - k, w);
}

void MixHeldPlanarSse2(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                       const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldPlanarSse2Loop<true>(inLeft, inRight, outLeft, outRight, frames, w);
    else MixHeldPlanarSse2Loop<false>(inLeft, inRight, outLeft, outRight, frames, w);
}

// tL or tR of four frames of one channel as doubles, each rounded to float on the way.
template <bool squaresAreFloats>
__attribute__((target("avx"))) __m256d GainedAvx(__m128 in, __m128 gain2f, __m256d gain2)
{
    if (squaresAreFloats) return _mm256_cvtps_pd(_mm_mul_ps(in, gain2f));
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(in), gain2)));
}

template <bool squaresAreFloats>
__attribute__((target("avx"))) void MixHeldPlanarAvxLoop(const float* inLeft, const float* inRight, float* outLeft,
                                                         float* outRight, std::int32_t frames, const HeldWeights& w)
{
    const __m128 gainL2f = _mm_set1_ps(w.gainL2f);
    const __m128 gainR2f = _mm_set1_ps(w.gainR2f);
    const __m256d gainL2 = _mm256_set1_pd(w.gainL2);
    const __m256d gainR2 = _mm256_set1_pd(w.gainR2);
    const __m256d keepL = _mm256_set1_pd(w.keepL);
    const __m256d keepR = _mm256_set1_pd(w.keepR);
    const __m256d sendL = _mm256_set1_pd(w.sendL);
    const __m256d sendR = _mm256_set1_pd(w.sendR);
    std::int32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m256d tL = GainedAvx<squaresAreFloats>(_mm_loadu_ps(inLeft + k), gainL2f, gainL2);
        const __m256d tR = GainedAvx<squaresAreFloats>(_mm_loadu_ps(inRight + k), gainR2f, gainR2);
        const __m256d left = _mm256_add_pd(_mm256_mul_pd(keepL, tL), _mm256_mul_pd(sendR, tR));
        const __m256d right = _mm256_add_pd(_mm256_mul_pd(keepR, tR), _mm256_mul_pd(sendL, tL));
        _mm_storeu_ps(outLeft + k, _mm256_cvtpd_ps(left));
        _mm_storeu_ps(outRight + k, _mm256_cvtpd_ps(right));
    }
    MixHeldPlanarPlain(inLeft + k, inRight + k, outLeft + k, outRight + k, frames - k, w);
}

__attribute__((target("avx"))) void MixHeldPlanarAvx(const float* inLeft, const float* inRight, float* outLeft,
                                                     float* outRight, std::int32_t frames, const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldPlanarAvxLoop<true>(inLeft, inRight, outLeft, outRight, frames, w);
    else MixHeldPlanarAvxLoop<false>(inLeft, inRight, outLeft, outRight, frames, w);
}

template <bool squaresAreFloats>
__attribute__((target("avx"))) void MixHeldAvxLoop(const float* src, float* dst, std::int32_t frames,
                                                   const HeldWeights& w)
{
    const __m128 gain2f = _mm_setr_ps(w.gainL2f, w.gainR2f, w.gainL2f, w.gainR2f);
    const __m256d gain2 = _mm256_setr_pd(w.gainL2, w.gainR2, w.gainL2, w.gainR2);
    const __m256d keep = _mm256_setr_pd(w.keepL, w.keepR, w.keepL, w.keepR);
    const __m256d send = _mm256_setr_pd(w.sendR, w.sendL, w.sendR, w.sendL);
    std::int32_t k = 0;
    for (; k + 2 <= frames; k += 2) {
        const __m128 in = _mm_loadu_ps(src + 2 * k);
        const __m256d t = squaresAreFloats
                              ? _mm256_cvtps_pd(_mm_mul_ps(in, gain2f))
                              : _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(in), gain2)));
        const __m256d swapped = _mm256_permute_pd(t, 0x5);
        const __m256d out = _mm256_add_pd(_mm256_mul_pd(keep, t), _mm256_mul_pd(send, swapped));
        _mm_storeu_ps(dst + 2 * k, _mm256_cvtpd_ps(out));
    }
    MixHeldPlain(src + 2 * k, dst + 2 * k, frames - k, w);
}

__attribute__((target("avx"))) void MixHeldAvx(const float* src, float* dst, std::int32_t frames, const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldAvxLoop<true>(src, dst, frames, w);
    else MixHeldAvxLoop<false>(src, dst, frames, w);
}

#if BRIVO_MIX_AVX512
template <bool squaresAreFloats>
__attribute__((target("avx512f"))) void MixHeldAvx512Loop(const float* src, float* dst, std::int32_t frames,
                                                          const HeldWeights& w)
{
    const __m256 gain2f =
        _mm256_setr_ps(w.gainL2f, w.gainR2f, w.gainL2f, w.gainR2f, w.gainL2f, w.gainR2f, w.gainL2f, w.gainR2f);
    const __m512d gain2 =
        _mm512_setr_pd(w.gainL2, w.gainR2, w.gainL2, w.gainR2, w.gainL2, w.gainR2, w.gainL2, w.gainR2);
    const __m512d keep = _mm512_setr_pd(w.keepL, w.keepR, w.keepL, w.keepR, w.keepL, w.keepR, w.keepL, w.keepR);
    const __m512d send = _mm512_setr_pd(w.sendR, w.sendL, w.sendR, w.sendL, w.sendR, w.sendL, w.sendR, w.sendL);
    std::int32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m256 in = _mm256_loadu_ps(src + 2 * k);
        const __m512d t = squaresAreFloats
                              ? _mm512_cvtps_pd(_mm256_mul_ps(in, gain2f))
                              : _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(in), gain2)));
        const __m512d swapped = _mm512_permute_pd(t, 0x55);
        const __m512d out = _mm512_add_pd(_mm512_mul_pd(keep, t), _mm512_mul_pd(send, swapped));
        _mm256_storeu_ps(dst + 2 * k, _mm512_cvtpd_ps(out));
    }
    MixHeldPlain(src + 2 * k, dst + 2 * k, frames - k, w);
}

__attribute__((target("avx512f"))) void MixHeldAvx512(const float* src, float* dst, std::int32_t frames,
                                                      const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldAvx512Loop<true>(src, dst, frames, w);
    else MixHeldAvx512Loop<false>(src, dst, frames, w);
}

// tL or tR of eight frames of one channel as doubles, each rounded to float on the way.
template <bool squaresAreFloats>
__attribute__((target("avx512f"))) __m512d GainedAvx512(__m256 in, __m256 gain2f, __m512d gain2)
{
    if (squaresAreFloats) return _mm512_cvtps_pd(_mm256_mul_ps(in, gain2f));
    return _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(in), gain2)));
}

template <bool squaresAreFloats>
__attribute__((target("avx512f"))) void MixHeldPlanarAvx512Loop(const float* inLeft, const float* inRight,
                                                                float* outLeft, float* outRight, std::int32_t frames,
                                                                const HeldWeights& w)
{
    const __m256 gainL2f = _mm256_set1_ps(w.gainL2f);
    const __m256 gainR2f = _mm256_set1_ps(w.gainR2f);
    const __m512d gainL2 = _mm512_set1_pd(w.gainL2);
    const __m512d gainR2 = _mm512_set1_pd(w.gainR2);
    const __m512d keepL = _mm512_set1_pd(w.keepL);
    const __m512d keepR = _mm512_set1_pd(w.keepR);
    const __m512d sendL = _mm512_set1_pd(w.sendL);
    const __m512d sendR = _mm512_set1_pd(w.sendR);
    std::int32_t k = 0;
    for (; k + 8 <= frames; k += 8) {
        const __m512d tL = GainedAvx512<squaresAreFloats>(_mm256_loadu_ps(inLeft + k), gainL2f, gainL2);
        const __m512d tR = GainedAvx512<squaresAreFloats>(_mm256_loadu_ps(inRight + k), gainR2f, gainR2);
        const __m512d left = _mm512_add_pd(_mm512_mul_pd(keepL, tL), _mm512_mul_pd(sendR, tR));
        const __m512d right = _mm512_add_pd(_mm512_mul_pd(keepR, tR), _mm512_mul_pd(sendL, tL));
        _mm256_storeu_ps(outLeft + k, _mm512_cvtpd_ps(left));
        _mm256_storeu_ps(outRight + k, _mm512_cvtpd_ps(right));
    }
    MixHeldPlanarPlain(inLeft + k, inRight + k, outLeft + k, outRight + k, frames - k, w);
}

__attribute__((target("avx512f"))) void MixHeldPlanarAvx512(const float* inLeft, const float* inRight, float* outLeft,
                                                            float* outRight, std::int32_t frames, const HeldWeights& w)
{
    if (w.squaresAreFloats) MixHeldPlanarAvx512Loop<true>(inLeft, inRight, outLeft, outRight, frames, w);
    else MixHeldPlanarAvx512Loop<false>(inLeft, inRight, outLeft, outRight, frames, w);
}
#endif
#endif

}  // namespace

int AvailableHeldMixForms(HeldMixForm* forms)
{
    int count = 0;
    forms[count++] = HeldMixForm{"plain", MixHeldPlain};
#if BRIVO_MIX_VECTORS
    forms[count++] = HeldMixForm{"sse2", MixHeldSse2};
    if (__builtin_cpu_supports("avx")) forms[count++] = HeldMixForm{"avx", MixHeldAvx};
#if BRIVO_MIX_AVX512
    if (__builtin_cpu_supports("avx512f")) forms[count++] = HeldMixForm{"avx512", MixHeldAvx512};
#endif
#endif
    return count;
}

void MixHeld(const float* src, float* dst, std::int32_t frames, const HeldWeights& weights)
{
    if (frames <= 0) return;
#if BRIVO_MIX_VECTORS
    if (SameOrApart(src, dst, static_cast<std::uintptr_t>(frames) * 2)) {
#if BRIVO_MIX_AVX512
        if (__builtin_cpu_supports("avx512f")) return MixHeldAvx512(src, dst, frames, weights);
#endif
        if (__builtin_cpu_supports("avx")) return MixHeldAvx(src, dst, frames, weights);
        return MixHeldSse2(src, dst, frames, weights);
    }
#endif
    MixHeldPlain(src, dst, frames, weights);
}

int AvailablePlanarHeldMixForms(PlanarHeldMixForm* forms)
{
    int count = 0;
    forms[count++] = PlanarHeldMixForm{"plain", MixHeldPlanarPlain};
#if BRIVO_MIX_VECTORS
    forms[count++] = PlanarHeldMixForm{"sse2", MixHeldPlanarSse2};
    if (__builtin_cpu_supports("avx")) forms[count++] = PlanarHeldMixForm{"avx", MixHeldPlanarAvx};
#if BRIVO_MIX_AVX512
    if (__builtin_cpu_supports("avx512f")) forms[count++] = PlanarHeldMixForm{"avx512", MixHeldPlanarAvx512};
#endif
#endif
    return count;
}

void MixHeldPlanar(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                   const HeldWeights& weights)
{
    if (frames <= 0) return;
#if BRIVO_MIX_VECTORS
    if (PlanarSameOrApart(inLeft, inRight, outLeft, outRight, frames)) {
#if BRIVO_MIX_AVX512
        if (__builtin_cpu_supports("avx512f"))
            return MixHeldPlanarAvx512(inLeft, inRight, outLeft, outRight, frames, weights);
#endif
        if (__builtin_cpu_supports("avx")) return MixHeldPlanarAvx(inLeft, inRight, outLeft, outRight, frames, weights);
        return MixHeldPlanarSse2(inLeft, inRight, outLeft, outRight, frames, weights);
    }
#endif
    MixHeldPlanarPlain(inLeft, inRight, outLeft, outRight, frames, weights);
}

}  // namespace corvane
