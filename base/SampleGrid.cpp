// Conversions between reference time and sample frames, exact for whole-number rates.
#include "base/SampleGrid.h"

#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr LONGLONG earliest = std::numeric_limits<LONGLONG>::min();
constexpr LONGLONG latest = std::numeric_limits<LONGLONG>::max();

// Truncates toward zero, saturating at the ends of the 64-bit range (NaN gives 0).
LONGLONG Truncated(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0) return latest;
    if (x <= -9223372036854775808.0) return earliest;
    return static_cast<LONGLONG>(x);
}

// trunc(whole + numerator / denominator) for denominator > 0, where whole = a · b
// may lie beyond the 64-bit range (the result then saturates on its side).
LONGLONG TruncatedSum(LONGLONG a, LONGLONG b, LONGLONG numerator, LONGLONG denominator)
{
    LONGLONG whole = 0;
    LONGLONG sum = 0;
    if (__builtin_mul_overflow(a, b, &whole)) return (a < 0) != (b < 0) ? earliest : latest;
    if (__builtin_add_overflow(whole, numerator / denominator, &sum)) return whole < 0 ? earliest : latest;
    // What is left lies strictly between -1 and 1 and has the numerator's sign:
    // it moves a truncation toward zero only when it points back to zero.
    const LONGLONG rest = numerator % denominator;
    if (sum > 0 && rest < 0) return sum - 1;
    if (sum < 0 && rest > 0) return sum + 1;
    return sum;
}

}  // namespace

SampleGrid::SampleGrid(LONG samplesPerSecond)
    : SampleGrid(true, samplesPerSecond, static_cast<double>(samplesPerSecond) / unitsPerSecond)
{
}

SampleGrid::SampleGrid(bool exact, LONGLONG rate, double samplesPerUnit)
    : exact(exact), rate(rate), samplesPerUnit(samplesPerUnit)
{
}

SampleGrid SampleGrid::OfSamplesPerUnit(double samplesPerUnit)
{
    // Rates up to 2^31 keep every product below in 64 bits.
    const double perSecond = samplesPerUnit * unitsPerSecond;
    if (std::fabs(perSecond) <= 2147483648.0) {
        const double whole = std::nearbyint(perSecond);
        if (std::fabs(perSecond - whole) <= std::fabs(whole) * 0x1p-40)
            return SampleGrid(true, static_cast<LONGLONG>(whole), samplesPerUnit);
    }
    return SampleGrid(false, 0, samplesPerUnit);
}

// With t = q·U + r (U = 10,000,000 units per second, |r| < U):
// t·rate/U + 1/2 = q·rate + (2·r·rate + U) / 2U.
LONGLONG SampleGrid::FrameAt(REFERENCE_TIME t) const
{
    if (!exact) return Truncated(static_cast<double>(t) * samplesPerUnit + 0.5);
    return TruncatedSum(t / unitsPerSecond, rate, 2 * (t % unitsPerSecond) * rate + unitsPerSecond, 2 * unitsPerSecond);
}

LONGLONG SampleGrid::FramesBefore(REFERENCE_TIME t) const
{
    if (!exact) return Truncated(std::trunc(static_cast<double>(t) * samplesPerUnit));
    return TruncatedSum(t / unitsPerSecond, rate, (t % unitsPerSecond) * rate, unitsPerSecond);
}

// With d = |rate|, s its sign and n = q·d + r (|r| < d):
// n·U/rate + 1/2 = s·q·U + (2·s·r·U + d) / 2d.
REFERENCE_TIME SampleGrid::TimeAt(LONGLONG frame) const
{
    if (!exact) return Truncated(static_cast<double>(frame) / samplesPerUnit + 0.5);
    if (rate == 0) return frame > 0 ? latest : frame < 0 ? earliest : 0;
    const LONGLONG sign = rate < 0 ? -1 : 1;
    const LONGLONG d = rate < 0 ? -rate : rate;
    return TruncatedSum(frame / d, sign * unitsPerSecond, sign * 2 * (frame % d) * unitsPerSecond + d, 2 * d);
}

}  // namespace corvane
