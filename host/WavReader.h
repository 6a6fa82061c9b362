// Reads RIFF WAVE files (integer PCM of 8 to 32 bits, 32- and 64-bit float, plain or
// extensible header) as float frames, for builds without libsndfile.
#pragma once

#include "host/AudioFile.h"

#include <cstdio>
#include <vector>

class WavReader : public AudioReader {
public:
    // Null with a message in error when path is not a WAV file this reader understands.
    static std::unique_ptr<WavReader> Open(const std::string& path, std::string& error);
    ~WavReader() override;
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioInfo& Info() const override { return info; }
    std::int64_t Read(float* frames, std::int64_t frameCount) override;
    std::string Error() const override { return error; }

private:
    explicit WavReader(std::FILE* file) : file(file) {}
    bool ReadHeader(std::string& message);
    float Sample(const unsigned char* bytes) const;

    std::FILE* file;
    AudioInfo info;
    bool isFloat = false;
    int bytesPerSample = 0;
    std::int64_t framesLeft = 0;
    std::vector<unsigned char> buffer;
    std::string error;
};
