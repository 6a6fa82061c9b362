// Writes float frames to any container libsndfile writes (WAV, FLAC, AIFF, ...).
#pragma once

#include "host/AudioFile.h"

#include <sndfile.h>

namespace corvane {

class SndfileWriter : public AudioWriter {
public:
    // The libsndfile major format of a container name, 0 for one it does not write.
    static int MajorFormat(const std::string& container);
    static int Subformat(SampleEncoding encoding);
    // Null with the reason in error (without the path) when the file cannot be created in that form.
    static std::unique_ptr<SndfileWriter> Create(const std::string& path, const std::string& container, int channels,
                                                 int sampleRate, SampleEncoding encoding, std::string& error);
    ~SndfileWriter() override;
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    bool Write(const float* frames, std::int64_t frameCount) override;
    bool Close() override;
    std::string Error() const override { return error; }

private:
    SndfileWriter(SNDFILE* file, int descriptor) : file(file), descriptor(descriptor) {}

    SNDFILE* file;
    int descriptor;  // the open file, owned here: libsndfile does not close it
    std::string error;
};

}  // namespace corvane
