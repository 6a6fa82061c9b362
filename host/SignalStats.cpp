// Level measurement for the host's report.
#include "host/SignalStats.h"

#include <cmath>
#include <cstdio>

namespace corvane {

namespace {

// Samples looked at side by side; lane k of every group holds channel k % channels
// when the channel count divides it.
constexpr std::size_t lanes = 8;

}  // namespace

// The samples are taken as one flat run in groups of eight, each lane with its own
// peak and sum of squares, so that no step waits on the one before and the
// compiler can use vector instructions; the lanes are folded into their channels
// at the end (a NaN sample leaves its lane's sum NaN: squares never cancel). The rest, and channel counts that do not divide eight, go
// sample by sample.
void SignalStats::Add(const float* samples, std::int64_t frameCount)
{
    const std::size_t channels = peaks.size();
    const std::size_t count = frameCount > 0 ? static_cast<std::size_t>(frameCount) : 0;
    const std::size_t total = count * channels;
    frames += static_cast<std::int64_t>(count);
    if (!measureLevels) return;
    std::size_t i = 0;
    if (channels > 0 && lanes % channels == 0) {
        float lanePeak[lanes] = {};
        double laneSum[lanes] = {};
        for (; i + lanes <= total; i += lanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                const float value = samples[i + lane];
                const float magnitude = std::fabs(value);
                lanePeak[lane] = magnitude > lanePeak[lane] ? magnitude : lanePeak[lane];
                laneSum[lane] += static_cast<double>(value) * value;
            }
        }
        for (std::size_t lane = 0; lane < lanes; ++lane)
            Fold(lane % channels, lanePeak[lane], std::isnan(laneSum[lane]), laneSum[lane]);
    }
    for (; i < total; ++i) {
        const float value = samples[i];
        Fold(i % channels, std::fabs(value), value != value, static_cast<double>(value) * value);
    }
}

// A NaN makes the channel's peak NaN for good: nothing compares greater than it.
void SignalStats::Fold(std::size_t channel, float peak, bool sawNaN, double sumOfSquares)
{
    if (sawNaN) peaks[channel] = std::nan("");
    else if (peak > peaks[channel]) peaks[channel] = peak;
    squares[channel] += sumOfSquares;
}

double SignalStats::Rms(int channel) const
{
    return frames > 0 ? std::sqrt(squares[std::size_t(channel)] / static_cast<double>(frames)) : 0.0;
}

std::string SignalStats::Decibels(double level)
{
    if (std::isnan(level)) return "nan";
    if (level <= 0.0) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(level));
    return text;
}

}  // namespace corvane
