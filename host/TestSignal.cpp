// The generated demonstration signal.
#include "host/TestSignal.h"

#include <cmath>

namespace corvane {

// Generates the demonstration input on demand. The constructor fixes 2 channels, the rate and a
// length of rate × seconds (384000 frames), and Read computes each frame from its absolute
// position, so each call carries on the tones from where the last one stopped.
TestSignal::TestSignal()
{
    info.channels = 2;
    info.sampleRate = rate;
    info.frames = std::int64_t(rate) * seconds;
}

std::int64_t TestSignal::Read(float* frames, std::int64_t frameCount)
{
    const double pi = 3.14159265358979323846;
    std::int64_t done = 0;
    // Stops at info.frames, so a read after the end returns 0.
    for (; done < frameCount && position < info.frames; ++done, ++position) {
        const double t = double(position) / rate;
        frames[2 * done] = static_cast<float>(0.5 * std::sin(2.0 * pi * 440.0 * t));
        frames[2 * done + 1] = static_cast<float>(0.25 * std::sin(2.0 * pi * 660.0 * t));
    }
    return done;
}

const char* TestSignal::ParamSource()
{
    return "# parameter  start  end  from  to  curve\n"
           "PanL         1.0    3.0  10    40  linear\n"
           "PanL         3.0    5.0  40    10  sine\n"
           "GainR        5.0    7.0  10    14  square\n";
}

}  // namespace corvane
