// A progress bar on standard error, shown only when that is a terminal and the job is
// long enough to need one.
#pragma once

#include <cstdint>
#include <cstdio>

namespace corvane {

class ProgressBar {
public:
    // Jobs shorter than this many seconds of audio show no bar.
    static constexpr double shortestShown = 5.0;

    // total frames at rate; the bar shows only when stream is a terminal and the audio
    // lasts longer than shortestShown (an unknown length, total < 0, shows none).
    ProgressBar(std::FILE* stream, std::int64_t totalFrames, int sampleRate);
    // Redraws when the shown percentage changes.
    void Update(std::int64_t doneFrames);
    // Clears the bar's line.
    void Finish();

private:
    std::FILE* stream;
    std::int64_t total;
    int rate;
    bool shown;
    int lastPercent = -1;
};

}  // namespace corvane
