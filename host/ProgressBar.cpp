// The host's progress bar.
#include "host/ProgressBar.h"

#include "platform/files.h"

#include <string>

namespace corvane {

// Decided once: the audio must last strictly longer than shortestShown. At 44100 Hz, 220500 frames
// are exactly 5 s and show no bar.
ProgressBar::ProgressBar(std::FILE* stream, std::int64_t totalFrames, int sampleRate)
    : stream(stream),
      total(totalFrames),
      rate(sampleRate),
      shown(totalFrames > 0 && sampleRate > 0 && double(totalFrames) / sampleRate > shortestShown && IsTerminal(stream))
{
}

void ProgressBar::Update(std::int64_t doneFrames)
{
    if (!shown) return;
    // Integer percent, held at 100 once done reaches total: 1000 of 3000 frames gives 33.
    const int percent = static_cast<int>(doneFrames >= total ? 100 : doneFrames * 100 / total);
    if (percent == lastPercent) return;
    lastPercent = percent;
    constexpr int width = 40;
    // At 33%, 33 * 40 / 100 = 13 '#' and 27 '.'.
    const int filled = percent * width / 100;
    const std::string bar = std::string(std::size_t(filled), '#') + std::string(std::size_t(width - filled), '.');
    std::fprintf(stream, "\r[%s] %3d%%  %.1f / %.1f s", bar.c_str(), percent, double(doneFrames) / rate,
                 double(total) / rate);
    std::fflush(stream);
}

void ProgressBar::Finish()
{
    // Clears only after a bar was drawn: 70 spaces between carriage returns leave the cursor at
    // the line's start.
    if (!shown || lastPercent < 0) return;
    std::fprintf(stream, "\r%*s\r", 70, "");
    std::fflush(stream);
}

}  // namespace corvane
