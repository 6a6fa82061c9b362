// A small RIFF WAVE reader: walks the chunks to "fmt " and "data" and converts samples to float.
#include "host/WavReader.h"

#include <cstring>

namespace {

constexpr unsigned formatPcm = 1;
constexpr unsigned formatFloat = 3;
constexpr unsigned formatExtensible = 0xFFFE;

unsigned Little16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
std::uint32_t Little32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::unique_ptr<WavReader> WavReader::Open(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot open the file";
        return nullptr;
    }
    std::unique_ptr<WavReader> reader(new WavReader(file));
    std::string message;
    if (!reader->ReadHeader(message)) {
        error = path + ": " + message;
        return nullptr;
    }
    return reader;
}

WavReader::~WavReader() { std::fclose(file); }

bool WavReader::ReadHeader(std::string& message)
{
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        message = "not a WAV file";
        return false;
    }
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk) {
            message = haveFormat ? "the file has no audio data" : "the file has no format description";
            return false;
        }
        const std::uint32_t size = Little32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[40] = {};
            if (size < 16 || std::fread(format, 1, size < sizeof format ? size : sizeof format, file) !=
                                 (size < sizeof format ? size : sizeof format)) {
                message = "the format description is cut short";
                return false;
            }
            unsigned tag = Little16(format);
            if (tag == formatExtensible && size >= 40) tag = Little16(format + 24);  // the subformat's first field
            info.channels = static_cast<int>(Little16(format + 2));
            info.sampleRate = static_cast<int>(Little32(format + 4));
            const unsigned blockAlign = Little16(format + 12);
            const unsigned bits = Little16(format + 14);
            isFloat = tag == formatFloat;
            bytesPerSample = static_cast<int>((bits + 7) / 8);
            const bool knownPcm = tag == formatPcm && bits >= 8 && bits <= 32;
            const bool knownFloat = isFloat && (bits == 32 || bits == 64);
            if (!knownPcm && !knownFloat) {
                message = "unsupported sample format (tag " + std::to_string(tag) + ", " + std::to_string(bits) +
                          " bits)";
                return false;
            }
            if (info.channels < 1 || info.sampleRate < 1 || blockAlign != unsigned(bytesPerSample * info.channels)) {
                message = "the format description is inconsistent";
                return false;
            }
            haveFormat = true;
            if (size > sizeof format && std::fseek(file, long(size - sizeof format), SEEK_CUR) != 0) {
                message = "the file is cut short";
                return false;
            }
            if ((size & 1) != 0) std::fseek(file, 1, SEEK_CUR);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                message = "the audio data comes before the format description";
                return false;
            }
            framesLeft = size / std::uint32_t(bytesPerSample * info.channels);
            info.frames = framesLeft;
            return true;
        } else {
            // Chunks are padded to an even size.
            if (std::fseek(file, long(size + (size & 1)), SEEK_CUR) != 0) {
                message = "the file is cut short";
                return false;
            }
        }
    }
}

float WavReader::Sample(const unsigned char* p) const
{
    if (isFloat) {
        if (bytesPerSample == 4) {
            const std::uint32_t bits = Little32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        const std::uint64_t bits = std::uint64_t(Little32(p)) | std::uint64_t(Little32(p + 4)) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<float>(value);
    }
    if (bytesPerSample == 1) return (float(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV samples are unsigned
    // Signed little-endian integers of 2 to 4 bytes, scaled so that full scale is 1.
    std::uint32_t raw = 0;
    for (int i = 0; i < bytesPerSample; ++i) raw |= std::uint32_t(p[i]) << (8 * (4 - bytesPerSample + i));
    return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
}

std::int64_t WavReader::Read(float* frames, std::int64_t frameCount)
{
    const std::int64_t wanted = frameCount < framesLeft ? frameCount : framesLeft;
    if (wanted <= 0) return 0;
    const std::size_t frameBytes = std::size_t(bytesPerSample) * std::size_t(info.channels);
    buffer.resize(std::size_t(wanted) * frameBytes);
    const std::size_t got = std::fread(buffer.data(), frameBytes, std::size_t(wanted), file);
    if (got < std::size_t(wanted) && std::ferror(file)) {
        error = "read error";
        return -1;
    }
    // A file cut short ends at its last whole frame.
    framesLeft = got < std::size_t(wanted) ? 0 : framesLeft - wanted;
    const std::size_t samples = got * std::size_t(info.channels);
    for (std::size_t i = 0; i < samples; ++i) frames[i] = Sample(&buffer[i * std::size_t(bytesPerSample)]);
    return std::int64_t(got);
}
