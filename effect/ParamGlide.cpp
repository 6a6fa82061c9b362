// A control value's straight-line glide, landing exactly on its target.
#include "effect/ParamGlide.h"

#include <cstring>

namespace corvane {

namespace {

// Compares bit patterns rather than using ==, so a NaN target matches itself and −0 differs from
// +0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

ParamGlide::ParamGlide(float value) : start(value), target(value) {}

void ParamGlide::Hold(float value)
{
    start = target = value;
    length = done = 0;
}

void ParamGlide::GlideTo(float newTarget, std::uint32_t frames)
{
    if (SameBits(newTarget, target)) return;
    // Taken from where the glide is now, so a glide that is retargeted mid-way restarts from its
    // current value.
    const float now = Value();
    if (frames == 0 || SameBits(now, newTarget)) {
        Hold(newTarget);
        return;
    }
    start = now;
    target = newTarget;
    length = frames;
    done = 0;
}

double ParamGlide::ValueAt(std::uint32_t offset) const
{
    // Summed in 64 bits, so done + offset cannot wrap past the glide's end.
    const std::uint64_t at = static_cast<std::uint64_t>(done) + offset;
    if (at >= length) return target;
    // For example, start 0, target 2, length 4 and at 1 give 0 + 2·1/4 = 0.5.
    return start + (static_cast<double>(target) - start) * static_cast<double>(at) / length;
}

float ParamGlide::Value() const { return length == 0 ? target : static_cast<float>(ValueAt(0)); }

float ParamGlide::Target() const { return target; }

std::uint32_t ParamGlide::FramesLeft() const { return length - done; }

double ParamGlide::PerFrame() const { return length == 0 ? 0.0 : (static_cast<double>(target) - start) / length; }

void ParamGlide::Advance(std::uint32_t frames)
{
    if (length == 0) return;
    // Landing goes through Hold, which sets length back to 0 and leaves exactly the target's bits.
    if (frames >= length - done) Hold(target);
    else done += frames;
}

}  // namespace corvane
