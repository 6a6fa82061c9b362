// A value that moves in a straight line to a new target over a set number of
// frames and then holds the target exactly (the Linux plug-ins' control glides).
#pragma once

#include <cstdint>

namespace corvane {

// Plain state, no allocation, no lock; one thread at a time.
class ParamGlide {
public:
    explicit ParamGlide(float value = 0.0f);

    // Holds `value` from now on, ending any glide.
    void Hold(float value);

    // Starts a glide from where the value is now to `target`, over `frames`
    // frames. A target with the bits of the current target changes nothing (a
    // glide under way goes on); 0 frames, or a value already at the target,
    // holds the target at once.
    void GlideTo(float target, std::uint32_t frames);

    // The value `offset` frames from now (offset up to FramesLeft()), in double:
    // the target itself once the glide has ended.
    double ValueAt(std::uint32_t offset) const;
    // The value now, rounded to float.
    float Value() const;
    // The value held, or the one the glide goes to.
    float Target() const;
    // Frames until the glide lands on its target; 0 while the value holds.
    std::uint32_t FramesLeft() const;
    // The change per frame while gliding; 0 while the value holds.
    double PerFrame() const;

    // Moves on by `frames` frames (at most FramesLeft() while gliding); a glide
    // that reaches its end holds its target exactly.
    void Advance(std::uint32_t frames);

private:
    float start;
    float target;
    std::uint32_t length = 0;  // frames of the glide; 0 while holding
    std::uint32_t done = 0;    // frames of it gone by
};

}  // namespace corvane
