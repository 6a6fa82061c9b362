// Reads audio files through libsndfile, which converts every sample format to float.
#include "host/SndfileReader.h"

#include <cstdlib>
#include <vector>

namespace {

// The number after the last "<field> :" line of libsndfile's log of a failed open, or -1.
long LoggedNumber(const std::string& log, const std::string& field)
{
    const std::size_t at = log.rfind("\n " + field);
    if (at == std::string::npos) return -1;
    const std::size_t colon = log.find(':', at);
    if (colon == std::string::npos) return -1;
    return std::strtol(log.c_str() + colon + 1, nullptr, 10);
}

// libsndfile refuses a header that gives no sample rate or no channels with an internal
// "SF_INFO struct incomplete"; its log of the failed open says which it was.
std::string OpenFailure()
{
    std::vector<char> log(16384, '\0');
    sf_command(nullptr, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    const std::string text(log.data());
    if (LoggedNumber(text, "Sample rate") == 0) return "the file gives a sample rate of 0 Hz";
    if (LoggedNumber(text, "Channels") == 0) return "the file gives 0 channels";
    return sf_strerror(nullptr);
}

} // namespace

std::unique_ptr<SndfileReader> SndfileReader::Open(const std::string& path, std::string& error)
{
    SF_INFO format = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
    if (file == nullptr) {
        error = path + ": " + OpenFailure();
        return nullptr;
    }
    return std::unique_ptr<SndfileReader>(new SndfileReader(file, format));
}

SndfileReader::SndfileReader(SNDFILE* file, const SF_INFO& format) : file(file)
{
    info.channels = format.channels;
    info.sampleRate = format.samplerate;
    info.frames = format.frames;
    // Integer samples map to [-1, 1) without the clipping guard that would bend full-scale values.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

SndfileReader::~SndfileReader() { sf_close(file); }

std::int64_t SndfileReader::Read(float* frames, std::int64_t frameCount)
{
    const sf_count_t got = sf_readf_float(file, frames, frameCount);
    if (got < frameCount && sf_error(file) != SF_ERR_NO_ERROR) {
        error = sf_strerror(file);
        return -1;
    }
    return got;
}
