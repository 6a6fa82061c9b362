// Writes RIFF WAVE files of 32-bit float or 16- or 24-bit PCM, for builds without libsndfile.
#pragma once

#include "host/AudioFile.h"

#include <cstdio>
#include <vector>

namespace corvane {

class WavWriter : public AudioWriter {
public:
    // Null with a message in error when path cannot be created.
    static std::unique_ptr<WavWriter> Create(const std::string& path, int channels, int sampleRate,
                                             SampleEncoding encoding, std::string& error);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Write(const float* frames, std::int64_t frameCount) override;
    // Writes the final chunk sizes into the header, then closes.
    bool Close() override;
    std::string Error() const override { return error; }

private:
    WavWriter(std::FILE* file, int channels, SampleEncoding encoding)
        : file(file), channels(channels), encoding(encoding)
    {
    }
    bool WriteHeader(int sampleRate);
    int BytesPerSample() const;

    std::FILE* file;
    int channels;
    SampleEncoding encoding;
    std::uint64_t dataBytes = 0;
    std::vector<unsigned char> buffer;
    std::string error;
};

}  // namespace corvane
