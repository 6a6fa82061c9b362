// Reads RIFF WAVE files (integer PCM of 8 to 32 bits, 32- and 64-bit float, plain or
// extensible header) as float frames, for builds without libsndfile.
#pragma once

#include "host/AudioFile.h"

#include <fstream>
#include <vector>

namespace corvane {

class WavReader : public AudioReader {
public:
    // Null with a message in error when path ("-": standard input) is not a WAV file this
    // reader understands.
    static std::unique_ptr<WavReader> Open(const std::string& path, std::string& error);
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioInfo& Info() const override { return info; }
    std::int64_t Read(float* frames, std::int64_t frameCount) override;
    std::string Error() const override { return error; }

private:
    WavReader() = default;
    bool ReadHeader(std::string& message);
    bool ReadBytes(unsigned char* bytes, std::int64_t count);
    bool Skip(std::int64_t count);
    float Sample(const unsigned char* bytes) const;

    // Offsets and sizes from the file are held in 64 bits everywhere: a chunk size
    // reaches 4 GiB, past what a 32-bit long holds.
    std::string path;     // as messages name it
    std::ifstream named;  // the file opened by name, unless the input is standard input
    std::istream file{nullptr};
    std::int64_t fileSize = -1;  // -1 when the file cannot say (not a regular file)
    std::int64_t framesRead = 0;
    std::int64_t position = 0;  // bytes consumed from the start of the file
    AudioInfo info;
    bool isFloat = false;
    int bytesPerSample = 0;
    std::int64_t framesLeft = 0;
    std::vector<unsigned char> buffer;
    std::string error;
};

}  // namespace corvane
