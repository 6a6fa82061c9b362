// Writes RIFF WAVE files of 32-bit float or 16- or 24-bit PCM, for builds without libsndfile.
#pragma once

#include "host/AudioFile.h"

#include <cstdio>
#include <vector>

namespace corvane {

class WavWriter : public AudioWriter {
public:
    // Writes into file, an empty file open for writing that stays the caller's: the
    // writer neither closes it nor flushes it to disk. Null with a message in error when
    // the header cannot be written.
    static std::unique_ptr<WavWriter> Create(std::FILE* file, int channels, int sampleRate, SampleEncoding encoding,
                                             std::string& error);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Write(const float* frames, std::int64_t frameCount) override;
    // Writes the final chunk sizes into the header and flushes the stream.
    bool Close() override;
    std::string Error() const override { return error; }

private:
    WavWriter(std::FILE* file, int channels, SampleEncoding encoding)
        : file(file), channels(channels), encoding(encoding)
    {
    }
    bool WriteHeader(int sampleRate);
    // Records the reason a stream call failed.
    bool Failed();
    int BytesPerSample() const;

    std::FILE* file;  // the caller's; null once closed
    int channels;
    SampleEncoding encoding;
    std::uint64_t dataBytes = 0;
    std::vector<unsigned char> buffer;
    std::string error;
};

}  // namespace corvane
