// Writes audio files through libsndfile.
#include "host/SndfileWriter.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

int SndfileWriter::MajorFormat(const std::string& container)
{
    if (container == "wav") return SF_FORMAT_WAV;
    if (container == "w64") return SF_FORMAT_W64;
    if (container == "flac") return SF_FORMAT_FLAC;
    if (container == "aiff" || container == "aif") return SF_FORMAT_AIFF;
    if (container == "caf") return SF_FORMAT_CAF;
    if (container == "raw") return SF_FORMAT_RAW;
    return 0;
}

int SndfileWriter::Subformat(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::Pcm16: return SF_FORMAT_PCM_16;
    case SampleEncoding::Pcm24: return SF_FORMAT_PCM_24;
    case SampleEncoding::Float32: break;
    }
    return SF_FORMAT_FLOAT;
}

std::unique_ptr<SndfileWriter> SndfileWriter::Create(const std::string& path, const std::string& container,
                                                     int channels, int sampleRate, SampleEncoding encoding,
                                                     std::string& error)
{
    SF_INFO format = {};
    format.channels = channels;
    format.samplerate = sampleRate;
    format.format = MajorFormat(container) | Subformat(encoding);
    if (MajorFormat(container) == 0 || !sf_format_check(&format)) {
        error = "cannot write " + container + " files in that sample format";
        return nullptr;
    }
    // The file is opened here, not by libsndfile, so that a failure gives the system's
    // own reason.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &format, SF_FALSE);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        close(descriptor);
        return nullptr;
    }
    // No peak chunk: the file then holds only the samples and their format.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Floats beyond full scale are stored clipped in integer formats instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<SndfileWriter>(new SndfileWriter(file, descriptor));
}

SndfileWriter::~SndfileWriter()
{
    if (file != nullptr) sf_close(file);
    if (descriptor >= 0) close(descriptor);
}

bool SndfileWriter::Write(const float* frames, std::int64_t frameCount)
{
    if (file == nullptr) {
        error = "the file is closed";
        return false;
    }
    if (sf_writef_float(file, frames, frameCount) != frameCount) {
        error = sf_strerror(file);
        return false;
    }
    return true;
}

// libsndfile writes the final header when it closes. Flushing to disk is the caller's
// choice (PendingFile does it when the file replaces another).
bool SndfileWriter::Close()
{
    if (file == nullptr) return true;
    const int result = sf_close(file);
    file = nullptr;
    const bool closed = close(descriptor) == 0;
    const int closeError = errno;
    descriptor = -1;
    if (result != 0) {
        error = sf_error_number(result);
        return false;
    }
    if (!closed) {
        error = std::string("the file could not be written: ") + std::strerror(closeError);
        return false;
    }
    return true;
}

}  // namespace corvane
