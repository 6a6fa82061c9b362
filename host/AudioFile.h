// The host's audio file seam: a reader that gives 32-bit float frames and a writer that
// takes them, with libsndfile behind them where it is available and a small WAV
// implementation elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace corvane {

// What a reader found in its file.
struct AudioInfo {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;  // -1 when the file does not say
    // What the header promises when the file, as it was opened, holds fewer frames (a
    // file cut short); -1 otherwise. Only frames are read.
    std::int64_t promisedFrames = -1;
};

// How a writer stores its samples.
enum class SampleEncoding { Float32, Pcm16, Pcm24 };

// Reads interleaved frames of any sample format, converted to float.
class AudioReader {
public:
    virtual ~AudioReader() = default;
    virtual const AudioInfo& Info() const = 0;
    // Reads up to frameCount frames into frames (channels floats each); the number
    // read, 0 at the end, -1 on a read error (then Error() says why). A file that
    // shrinks while it is read, so that it ends before the frames it held when it was
    // opened, is a read error.
    virtual std::int64_t Read(float* frames, std::int64_t frameCount) = 0;
    virtual std::string Error() const = 0;
};

// Writes interleaved float frames in the encoding it was opened with.
class AudioWriter {
public:
    virtual ~AudioWriter() = default;
    // False on a write error (then Error() says why).
    virtual bool Write(const float* frames, std::int64_t frameCount) = 0;
    // Flushes and closes the file; false when that fails.
    virtual bool Close() = 0;
    virtual std::string Error() const = 0;
};

// The container a path's extension asks for (lower case, without the dot), e.g. "wav".
std::string ContainerOf(const std::string& path);
// Whether this build can write that container.
bool CanWriteContainer(const std::string& container);
// Whether the container can hold the encoding (FLAC, for one, holds no floats).
bool ContainerHolds(const std::string& container, SampleEncoding encoding);

// The input name that stands for standard input.
inline bool IsStandardInput(const std::string& path) { return path == "-"; }
// How messages name an input: "standard input" for "-", else the path.
inline std::string InputName(const std::string& path) { return IsStandardInput(path) ? "standard input" : path; }

// Opens path ("-": standard input) for reading; null with a message in error when it
// cannot be read as audio.
std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error);
// Writes audio in container (see ContainerOf) into file, an empty file open for writing
// that stays the caller's (a PendingFile's); null with the reason in error when it cannot.
// The reasons do not name the file: the caller names the file the user knows.
std::unique_ptr<AudioWriter> CreateAudioWriter(std::FILE* file, const std::string& container, int channels,
                                               int sampleRate, SampleEncoding encoding, std::string& error);

}  // namespace corvane
