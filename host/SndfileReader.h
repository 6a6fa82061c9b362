// Reads any audio file libsndfile knows (WAV, FLAC, AIFF, ...) as float frames.
#pragma once

#include "host/AudioFile.h"

#include <sndfile.h>

namespace corvane {

class SndfileReader : public AudioReader {
public:
    // Null with a message in error when libsndfile cannot open path.
    static std::unique_ptr<SndfileReader> Open(const std::string& path, std::string& error);
    ~SndfileReader() override;
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    const AudioInfo& Info() const override { return info; }
    std::int64_t Read(float* frames, std::int64_t frameCount) override;
    std::string Error() const override { return error; }

private:
    SndfileReader(SNDFILE* file, int descriptor, const SF_INFO& format);

    SNDFILE* file;
    int descriptor;
    std::int64_t openedSize;  // the file's size when it was opened; -1 for a stream
    std::int64_t framesRead = 0;
    AudioInfo info;
    std::string error;
};

}  // namespace corvane
