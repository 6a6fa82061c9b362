// Level measurement for the host's report.
#include "host/SignalStats.h"

#include <cmath>
#include <cstdio>

void SignalStats::Add(const float* samples, std::int64_t frameCount)
{
    const std::size_t channels = peaks.size();
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const double value = samples[std::size_t(frame) * channels + channel];
            const double magnitude = std::fabs(value);
            if (magnitude > peaks[channel] || std::isnan(magnitude)) peaks[channel] = magnitude;
            squares[channel] += value * value;
        }
    }
    frames += frameCount;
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
