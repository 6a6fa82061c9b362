// Chooses the audio file implementation: libsndfile where the build has it, the small WAV
// reader and writer elsewhere.
#include "host/AudioFile.h"

#include <algorithm>
#include <cctype>

#ifdef CORVANE_HOST_SNDFILE
#include "host/SndfileReader.h"
#include "host/SndfileWriter.h"
#else
#include "host/WavReader.h"
#include "host/WavWriter.h"
#endif

namespace corvane {

// Takes the text after the last dot, in lower case; "out/Take.WAV" gives "wav", while
// "my.dir/take" and "take." give "" because the dot lies in a folder name or ends the path.
std::string ContainerOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool CanWriteContainer(const std::string& container)
{
#ifdef CORVANE_HOST_SNDFILE
    return SndfileWriter::MajorFormat(container) != 0;
#else
    return container == "wav";
#endif
}

bool ContainerHolds(const std::string& container, SampleEncoding encoding)
{
    // Only FLAC with Float32 is refused; every other pair, unknown containers included, is
    // reported as holdable.
    return !(container == "flac" && encoding == SampleEncoding::Float32);
}

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error)
{
#ifdef CORVANE_HOST_SNDFILE
    return SndfileReader::Open(path, error);
#else
    return WavReader::Open(path, error);
#endif
}

std::unique_ptr<AudioWriter> CreateAudioWriter(std::FILE* file, const std::string& container, int channels,
                                               int sampleRate, SampleEncoding encoding, std::string& error)
{
    // Checked before either writer is built, so an unwritable container fails with a reason naming
    // only the extension, as the caller names the file.
    if (!CanWriteContainer(container)) {
        error = "cannot write ." + container + " files; use .wav";
        return nullptr;
    }
#ifdef CORVANE_HOST_SNDFILE
    return SndfileWriter::Create(file, container, channels, sampleRate, encoding, error);
#else
    return WavWriter::Create(file, channels, sampleRate, encoding, error);
#endif
}

}  // namespace corvane
