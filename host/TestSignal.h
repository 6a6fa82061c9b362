// The built-in demonstration input: a generated stereo signal read like a file, and the
// short automation that goes with it.
#pragma once

#include "host/AudioFile.h"

namespace corvane {

class TestSignal : public AudioReader {
public:
    static constexpr int rate = 48000;
    static constexpr int seconds = 8;

    TestSignal();
    const AudioInfo& Info() const override { return info; }
    // Left a 440 Hz tone, right a 660 Hz tone an octave-and-a-fifth apart in level, so
    // that the cross-feed is easy to see in the report.
    std::int64_t Read(float* frames, std::int64_t frameCount) override;
    std::string Error() const override { return ""; }

    // Pans the left input across the field and back, and lowers the right gain.
    static const char* ParamSource();

private:
    AudioInfo info;
    std::int64_t position = 0;
};

}  // namespace corvane
