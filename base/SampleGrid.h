// Conversions between reference time (100-nanosecond units) and sample frames.
#pragma once

#include "platform/medparam.h"

namespace corvane {

// Reference time counts 100-nanosecond units: this many make a second.
constexpr LONGLONG unitsPerSecond = 10000000;

// The sample grid of one sample rate. With h = rate / 10,000,000 samples per unit,
// an instant t falls on frame trunc(t·h + 0.5) and frame n begins at instant
// trunc(n / h + 0.5), both truncated toward zero. For a whole-number rate these are
// computed exactly, in integers: no build's floating-point evaluation can move a
// frame (an extended-precision t·h for t = 2 s at 44.1 kHz is 88199.999999999997,
// one sample early). Results beyond the 64-bit range saturate at its ends.
// A plain value; allocates nothing, takes no lock.
class SampleGrid {
public:
    explicit SampleGrid(LONG samplesPerSecond);
    // The grid of `samplesPerUnit` samples per reference-time unit. A rate that is a
    // whole number of samples per second (to within the rounding of the division by
    // 10,000,000) is taken as that number; any other is converted in floating point.
    static SampleGrid OfSamplesPerUnit(double samplesPerUnit);

    // trunc(t·h + 0.5): the frame on which instant t falls.
    LONGLONG FrameAt(REFERENCE_TIME t) const;
    // trunc(t·h): the frames that have begun before instant t.
    LONGLONG FramesBefore(REFERENCE_TIME t) const;
    // trunc(n / h + 0.5): the instant at which frame n begins. With a rate of 0 it is
    // the latest instant for n > 0, the earliest for n < 0 and 0 for n = 0.
    REFERENCE_TIME TimeAt(LONGLONG frame) const;

private:
    SampleGrid(bool exact, LONGLONG rate, double samplesPerUnit);

    bool exact;             // rate is the grid's rate; else samplesPerUnit alone is
    LONGLONG rate;          // samples per second
    double samplesPerUnit;  // h
};

}  // namespace corvane
