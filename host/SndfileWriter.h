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
    // Null with the reason in error (without the path) when the file cannot be written in
    // that form. The file stays the caller's: the writer neither closes nor flushes it to
    // disk.
    static std::unique_ptr<SndfileWriter> Create(std::FILE* file, const std::string& container, int channels,
                                                 int sampleRate, SampleEncoding encoding, std::string& error);
    ~SndfileWriter() override;
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    bool Write(const float* frames, std::int64_t frameCount) override;
    bool Close() override;
    std::string Error() const override { return error; }

private:
    explicit SndfileWriter(int descriptor) : descriptor(descriptor) {}
    // libsndfile's file calls, made here so that a failure keeps the system's reason.
    static sf_count_t Length(void* writer);
    static sf_count_t Seek(sf_count_t offset, int whence, void* writer);
    static sf_count_t ReadBytes(void* bytes, sf_count_t count, void* writer);
    static sf_count_t WriteBytes(const void* bytes, sf_count_t count, void* writer);
    static sf_count_t Tell(void* writer);
    // The reason for a failure: the system's, in words, else libsndfile's code.
    std::string FailureText(int libraryError) const;

    SNDFILE* file = nullptr;
    int descriptor;       // the caller's open file
    int systemError = 0;  // errno of the first file call that failed
    std::string error;
};

}  // namespace corvane
