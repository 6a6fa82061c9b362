// Finds output frames that overflowed from finite input.
#include "host/OverflowCheck.h"

#include <cmath>

bool OverflowCheck::AllFinite(const float* frame) const
{
    for (int channel = 0; channel < channels; ++channel)
        if (!std::isfinite(frame[channel])) return false;
    return true;
}

void OverflowCheck::Sent(const float* frames, std::int64_t frameCount)
{
    for (std::int64_t i = 0; i < frameCount; ++i)
        if (!AllFinite(frames + i * channels)) nonFiniteInput.push_back(sent + i);
    sent += frameCount;
}

bool OverflowCheck::Received(const float* frames, std::int64_t frameCount)
{
    if (firstOverflow >= 0) return false;
    for (std::int64_t i = 0; i < frameCount; ++i) {
        const std::int64_t frame = received + i;
        while (!nonFiniteInput.empty() && nonFiniteInput.front() < frame) nonFiniteInput.pop_front();
        if (AllFinite(frames + i * channels)) continue;
        if (!nonFiniteInput.empty() && nonFiniteInput.front() == frame) continue;  // it was so in the input
        firstOverflow = frame;
        return false;
    }
    received += frameCount;
    while (!nonFiniteInput.empty() && nonFiniteInput.front() < received) nonFiniteInput.pop_front();
    return true;
}
