// Level measurement for the host's report.
#include "host/SignalStats.h"

#include <cmath>
#include <cstdio>

// One channel at a time, with four running sums of squares so that the additions
// do not wait on each other; a NaN anywhere makes the peak NaN.
void SignalStats::Add(const float* samples, std::int64_t frameCount)
{
    const std::size_t channels = peaks.size();
    const std::size_t count = frameCount > 0 ? static_cast<std::size_t>(frameCount) : 0;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const float* at = samples + channel;
        float peak = 0.0f;
        bool sawNaN = false;
        double sums[4] = {0.0, 0.0, 0.0, 0.0};
        std::size_t frame = 0;
        for (; frame + 4 <= count; frame += 4) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const float value = at[(frame + lane) * channels];
                const float magnitude = std::fabs(value);
                peak = magnitude > peak ? magnitude : peak;
                sawNaN = sawNaN || value != value;
                sums[lane] += static_cast<double>(value) * value;
            }
        }
        for (; frame < count; ++frame) {
            const float value = at[frame * channels];
            const float magnitude = std::fabs(value);
            peak = magnitude > peak ? magnitude : peak;
            sawNaN = sawNaN || value != value;
            sums[0] += static_cast<double>(value) * value;
        }
        if (sawNaN)
            peaks[channel] = std::nan("");
        else if (peak > peaks[channel])
            peaks[channel] = peak;
        squares[channel] += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
    frames += static_cast<std::int64_t>(count);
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
