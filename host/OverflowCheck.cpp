// Finds output frames that overflowed from finite input.
#include "host/OverflowCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

// On x86-64 with GCC or clang the scan is compiled a second time for AVX2 and that
// form is taken where the processor has it: twice the samples an instruction.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CORVANE_SCAN_AVX2 1
#else
#define CORVANE_SCAN_AVX2 0
#endif

// The top bit is set when a sample is not a finite number: its exponent field is all
// ones. Adding the exponent's lowest bit to the exponent field carries into the sign
// bit from an all-ones field alone, so the OR of those sums over the run tells whether
// any sample is not finite. Three integer operations a sample, without a branch or a
// comparison, which the compiler turns into vector instructions of any width: a buffer
// costs a fraction of what writing it does.
std::uint32_t CarriedExponents(const float* samples, std::int64_t count)
{
    constexpr std::uint32_t exponentBits = 0x7F800000u;
    constexpr std::uint32_t exponentOne = 0x00800000u;
    std::uint32_t carried = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        carried |= (bits & exponentBits) + exponentOne;
    }
    return carried;
}

#if CORVANE_SCAN_AVX2
__attribute__((target("avx2"))) std::uint32_t CarriedExponentsAvx2(const float* samples, std::int64_t count)
{
    return CarriedExponents(samples, count);
}
#endif

// True when every sample is a finite number.
bool EverySampleFinite(const float* samples, std::int64_t count)
{
    constexpr std::uint32_t carry = 0x80000000u;
#if CORVANE_SCAN_AVX2
    if (__builtin_cpu_supports("avx2")) return (CarriedExponentsAvx2(samples, count) & carry) == 0;
#endif
    return (CarriedExponents(samples, count) & carry) == 0;
}

}  // namespace

bool OverflowCheck::AllFinite(const float* frame) const
{
    for (int channel = 0; channel < channels; ++channel)
        if (!std::isfinite(frame[channel])) return false;
    return true;
}

void OverflowCheck::Sent(const float* frames, std::int64_t frameCount)
{
    if (EverySampleFinite(frames, frameCount * channels)) {
        sent += frameCount;
        return;
    }
    for (std::int64_t i = 0; i < frameCount; ++i)
        if (!AllFinite(frames + i * channels)) nonFiniteInput.push_back(sent + i);
    sent += frameCount;
}

bool OverflowCheck::Received(const float* frames, std::int64_t frameCount)
{
    if (firstOverflow >= 0) return false;
    if (!EverySampleFinite(frames, frameCount * channels)) {
        if (!FindOverflow(frames, frameCount)) return false;
    }
    received += frameCount;
    while (!nonFiniteInput.empty() && nonFiniteInput.front() < received) nonFiniteInput.pop_front();
    return true;
}

// The frames hold a non-finite sample somewhere: false when one of them had a finite input frame.
bool OverflowCheck::FindOverflow(const float* frames, std::int64_t frameCount)
{
    for (std::int64_t i = 0; i < frameCount; ++i) {
        const std::int64_t frame = received + i;
        while (!nonFiniteInput.empty() && nonFiniteInput.front() < frame) nonFiniteInput.pop_front();
        if (AllFinite(frames + i * channels)) continue;
        if (!nonFiniteInput.empty() && nonFiniteInput.front() == frame) continue;  // it was so in the input
        firstOverflow = frame;
        return false;
    }
    return true;
}

}  // namespace corvane
