// Finds output frames that overflowed from finite input.
#include "host/OverflowCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

// True when every sample is a finite number: no exponent field is all ones. The largest
// exponent field is taken over the whole run with integer operations, which the compiler
// turns into vector instructions: a buffer costs a fraction of what writing it does.
bool EverySampleFinite(const float* samples, std::int64_t count)
{
    constexpr std::uint32_t exponentBits = 0x7F800000u;
    std::uint32_t largest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        const std::uint32_t exponent = bits & exponentBits;
        largest = exponent > largest ? exponent : largest;
    }
    return largest != exponentBits;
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
