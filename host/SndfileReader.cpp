// Reads audio files through libsndfile, which converts every sample format to float.
#include "host/SndfileReader.h"

std::unique_ptr<SndfileReader> SndfileReader::Open(const std::string& path, std::string& error)
{
    SF_INFO format = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
    if (file == nullptr) {
        error = path + ": " + sf_strerror(nullptr);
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
