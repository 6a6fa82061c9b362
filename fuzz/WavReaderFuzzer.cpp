// Reads arbitrary bytes as a WAV file with the Windows host's reader: no file may crash
// or hang it, a file it opens describes a format the host can render, and it never
// gives more frames than it announced or than the file's bytes can hold.
#include "host/WavReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace {

std::string TempPath()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/corvane-wav-fuzz-" + std::to_string(getpid()) + ".wav";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = TempPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) __builtin_trap();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string error;
    std::unique_ptr<WavReader> reader = WavReader::Open(path, error);
    std::remove(path.c_str());  // the open reader keeps reading it
    if (reader == nullptr) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const AudioInfo info = reader->Info();
    if (info.channels < 1 || info.sampleRate < 1 || info.frames < 0) __builtin_trap();
    // Every frame takes at least one byte per channel, after a 12-byte RIFF header and
    // two 8-byte chunk headers.
    if (info.frames > std::int64_t(size) / info.channels) __builtin_trap();

    std::vector<float> frames(std::size_t(info.channels) * 64);
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t got = reader->Read(frames.data(), 64);
        if (got < 0 || got > 64) __builtin_trap();
        if (got == 0) break;
        total += got;
        if (total > info.frames) __builtin_trap();
    }
    if (total != info.frames) __builtin_trap();  // a regular file holds what the reader announced
    return 0;
}
