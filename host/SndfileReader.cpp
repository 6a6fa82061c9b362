// Reads audio files through libsndfile, which converts every sample format to float.
// libsndfile's own error texts are written for its developers; the messages here say in
// the host's words what is wrong with the file.
#include "host/SndfileReader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr long long notLogged = std::numeric_limits<long long>::min();

// The number after the last "<field> :" line of a libsndfile log, or notLogged.
long long LoggedNumber(const std::string& log, const std::string& field)
{
    const long long none = notLogged;
    long long found = none;
    std::size_t at = 0;
    while ((at = log.find(field, at)) != std::string::npos) {
        const std::size_t start = at;
        at += field.size();
        // The field must open its line (after any indent) and be followed by its colon.
        std::size_t before = start;
        while (before > 0 && log[before - 1] == ' ') --before;
        if (before > 0 && log[before - 1] != '\n') continue;
        std::size_t colon = at;
        while (colon < log.size() && log[colon] == ' ') ++colon;
        if (colon >= log.size() || log[colon] != ':') continue;
        char* end = nullptr;
        const long long value = std::strtoll(log.c_str() + colon + 1, &end, 10);
        if (end != log.c_str() + colon + 1) found = value;
    }
    return found;
}

std::string Log(SNDFILE* file)
{
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    return std::string(log.data());
}

// What is wrong with a file libsndfile would not open, from its error code and its log
// of the attempt.
std::string OpenFailure()
{
    const std::string log = Log(nullptr);
    const long long rate = LoggedNumber(log, "Sample rate");
    if (rate == 0) return "the file gives a sample rate of 0 Hz";
    if (rate < 0 && rate != notLogged)
        return "the file gives an impossible sample rate (" + std::to_string(static_cast<std::uint32_t>(rate)) + " Hz)";
    if (LoggedNumber(log, "Channels") == 0) return "the file gives 0 channels";
    const bool isFloat = log.find("IEEE_FLOAT") != std::string::npos;
    const long long bits = LoggedNumber(log, "Bit Width");
    if (isFloat && bits > 0 && bits != 32 && bits != 64)
        return "the file holds " + std::to_string(bits) +
               "-bit floating-point samples, which cannot be read "
               "(32- and 64-bit ones can)";
    const long long frames = LoggedNumber(log, "Frames");
    if (frames < 0 && frames != notLogged)
        return "the file's audio data cannot be made out (its header is damaged, or it has more than one "
               "data chunk)";
    switch (sf_error(nullptr)) {
    case SF_ERR_UNRECOGNISED_FORMAT: return "not an audio file of a type that can be read";
    case SF_ERR_UNSUPPORTED_ENCODING: return "the file's sample format cannot be read";
    default: return "the file is damaged: its header does not describe audio that can be read";
    }
}

// The byte count of the last "data : " line of a libsndfile log (a RIFF data chunk's
// size), or -1.
long long LoggedDataBytes(const std::string& log)
{
    const std::size_t data = log.rfind("\ndata : ");
    return data == std::string::npos ? -1 : std::strtoll(log.c_str() + data + 8, nullptr, 10);
}

// A stream writer that cannot go back to fill in the size leaves a placeholder of about
// 2 or 4 GiB (0x7FFFF000, 0xFFFFFFFF): no promise of any length.
bool IsPlaceholderSize(long long bytes) { return bytes >= 0x7FFFF000LL; }

// The frames a WAV or AIFF header promises where the file holds fewer, from libsndfile's
// log ("data : <header's bytes> (should be <bytes held>)" and the AIFF frame count it
// could not match); -1 when the log says nothing of it.
std::int64_t PromisedFrames(const std::string& log, const SF_INFO& format)
{
    const std::string aiffCount = "Frame count read from 'COMM' chunk (";
    const std::size_t aiff = log.find(aiffCount);
    if (aiff != std::string::npos) return std::strtoll(log.c_str() + aiff + aiffCount.size(), nullptr, 10);
    int sampleBytes = 0;
    switch (format.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: sampleBytes = 1; break;
    case SF_FORMAT_PCM_16: sampleBytes = 2; break;
    case SF_FORMAT_PCM_24: sampleBytes = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: sampleBytes = 4; break;
    case SF_FORMAT_DOUBLE: sampleBytes = 8; break;
    default: return -1;
    }
    const std::size_t data = log.rfind("\ndata : ");
    if (data == std::string::npos || log.find("(should be", data) > log.find('\n', data + 1)) return -1;
    const long long bytes = LoggedDataBytes(log);
    if (bytes <= 0 || IsPlaceholderSize(bytes)) return -1;
    return bytes / (std::int64_t(sampleBytes) * format.channels);
}

// The size of an open regular file, or -1.
std::int64_t SizeOf(int descriptor)
{
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return std::int64_t(status.st_size);
}

}  // namespace

std::unique_ptr<SndfileReader> SndfileReader::Open(const std::string& path, std::string& error)
{
    // Opened here, not by libsndfile, so that a failure gives the system's own reason and
    // the file's size can be watched while it is read. Standard input is read through a
    // descriptor of its own, closed like a file's.
    const std::string name = InputName(path);
    const int descriptor =
        IsStandardInput(path) ? fcntl(0, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = name + ": cannot open the file (" + std::strerror(errno) + ")";
        return nullptr;
    }
    struct stat status = {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        error = name + ": is a folder, not an audio file";
        close(descriptor);
        return nullptr;
    }
    SF_INFO format = {};
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &format, SF_FALSE);
    if (file == nullptr) {
        error = name + ": " + OpenFailure();
        close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SndfileReader>(new SndfileReader(file, descriptor, format));
}

SndfileReader::SndfileReader(SNDFILE* file, int descriptor, const SF_INFO& format)
    : file(file), descriptor(descriptor), openedSize(SizeOf(descriptor))
{
    info.channels = format.channels;
    info.sampleRate = format.samplerate;
    info.frames = format.frames;
    const std::string log = Log(file);
    if (openedSize >= 0) {
        const std::int64_t promised = PromisedFrames(log, format);
        if (promised > info.frames) info.promisedFrames = promised;
    } else if (IsPlaceholderSize(LoggedDataBytes(log))) {
        info.frames = -1;  // a stream of unknown length
    }
    // Integer samples map to [-1, 1) without the clipping guard that would bend full-scale values.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

SndfileReader::~SndfileReader()
{
    sf_close(file);
    close(descriptor);
}

std::int64_t SndfileReader::Read(float* frames, std::int64_t frameCount)
{
    const sf_count_t got = sf_readf_float(file, frames, frameCount);
    const bool failed = sf_error(file) != SF_ERR_NO_ERROR;
    if (got > 0) framesRead += got;
    if (got == frameCount && !failed) return got;
    // The end, early or not. A regular file that is now smaller than when it was opened
    // was cut short by someone else while it was read.
    const std::int64_t size = SizeOf(descriptor);
    if (openedSize >= 0 && size >= 0 && size < openedSize && framesRead < info.frames) {
        error = "the file was cut short while it was read: it ended after " + std::to_string(framesRead) + " of its " +
                std::to_string(info.frames) + " frames";
        return -1;
    }
    if (failed) {
        error = "the file cannot be read past frame " + std::to_string(framesRead) + ": it is damaged or cut short";
        return -1;
    }
    return got;
}

}  // namespace corvane
