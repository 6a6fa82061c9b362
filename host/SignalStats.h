// Peak and RMS level per channel of a stream of interleaved float frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class SignalStats {
public:
    // With measureLevels false only the frames are counted (for a run that reports no levels).
    explicit SignalStats(int channels, bool measureLevels = true)
        : peaks(std::size_t(channels), 0.0), squares(std::size_t(channels), 0.0), measureLevels(measureLevels)
    {
    }

    void Add(const float* frames, std::int64_t frameCount);

    int Channels() const { return static_cast<int>(peaks.size()); }
    std::int64_t Frames() const { return frames; }
    // Largest absolute sample of a channel.
    double Peak(int channel) const { return peaks[std::size_t(channel)]; }
    // Root of the mean square of a channel; 0 for no frames.
    double Rms(int channel) const;
    // "-6.02 dBFS", or "-inf dBFS" for silence.
    static std::string Decibels(double level);

private:
    void Fold(std::size_t channel, float peak, bool sawNaN, double sumOfSquares);

    std::vector<double> peaks;
    std::vector<double> squares;
    bool measureLevels;
    std::int64_t frames = 0;
};

}  // namespace corvane
