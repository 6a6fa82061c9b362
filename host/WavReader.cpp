// A small RIFF WAVE reader: walks the chunks to "fmt " and "data" and converts samples to float.
#include "host/WavReader.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace corvane {

namespace {

constexpr unsigned formatPcm = 1;
constexpr unsigned formatFloat = 3;
constexpr unsigned formatExtensible = 0xFFFE;
// The most a single stream operation is asked to move: fits a 32-bit streamsize.
constexpr std::int64_t largestStep = std::int64_t(1) << 30;

unsigned Little16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
std::uint32_t Little32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A chunk's four-character code for messages, with anything unprintable shown as '?'.
std::string ChunkName(const unsigned char* id)
{
    std::string name;
    for (int i = 0; i < 4; ++i) name += id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
    return name;
}

}  // namespace

std::unique_ptr<WavReader> WavReader::Open(const std::string& path, std::string& error)
{
    std::unique_ptr<WavReader> reader(new WavReader());
    reader->path = InputName(path);
    if (IsStandardInput(path)) {
        // Read as it comes, without a size: standard input may be a pipe.
        UseBinaryMode(stdin);
        reader->file.rdbuf(std::cin.rdbuf());
    } else {
        reader->named.open(FilePath(path), std::ios::binary);
        if (!reader->named.is_open()) {
            error = path + ": cannot open the file";
            return nullptr;
        }
        reader->file.rdbuf(reader->named.rdbuf());
        // The file's size bounds every chunk; a stream that cannot seek (a pipe) has none.
        if (reader->file.seekg(0, std::ios::end)) {
            const std::streamoff end = reader->file.tellg();
            if (end >= 0) reader->fileSize = std::int64_t(end);
        }
        reader->file.clear();
        reader->file.seekg(0, std::ios::beg);
    }
    std::string message;
    if (!reader->ReadHeader(message)) {
        error = reader->path + ": " + message;
        return nullptr;
    }
    return reader;
}

bool WavReader::ReadBytes(unsigned char* bytes, std::int64_t count)
{
    file.read(reinterpret_cast<char*>(bytes), std::streamsize(count));
    position += std::int64_t(file.gcount());
    return file.gcount() == std::streamsize(count);
}

// Moves count bytes on: by seeking where the file has a size (the caller has checked
// that the bytes are there), by reading them where it has none.
bool WavReader::Skip(std::int64_t count)
{
    if (fileSize >= 0) {
        position += count;
        return bool(file.seekg(std::streamoff(position), std::ios::beg));
    }
    while (count > 0) {
        const std::int64_t step = std::min(count, largestStep);
        file.ignore(std::streamsize(step));
        position += std::int64_t(file.gcount());
        if (file.gcount() != std::streamsize(step)) return false;
        count -= step;
    }
    return true;
}

bool WavReader::ReadHeader(std::string& message)
{
    unsigned char riff[12];
    if (!ReadBytes(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        message = "not a WAV file";
        return false;
    }
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (!ReadBytes(chunk, sizeof chunk)) {
            message = haveFormat ? "the file has no audio data" : "the file has no format description";
            return false;
        }
        const std::int64_t size = Little32(chunk + 4);
        const std::int64_t left = fileSize >= 0 ? fileSize - position : -1;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // Only the audio data may be cut short: it is read to its last whole frame.
        if (!isData && left >= 0 && size > left) {
            message = "the '" + ChunkName(chunk) + "' chunk of " + std::to_string(size) +
                      " bytes runs past the end of the file";
            return false;
        }
        // Chunks are padded to an even size; the pad byte of the last chunk may be missing.
        const std::int64_t padded = size + (size & 1);
        const std::int64_t skip = left >= 0 ? std::min(padded, left) : padded;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[40] = {};
            const std::int64_t wanted = std::min<std::int64_t>(size, sizeof format);
            if (size < 16 || !ReadBytes(format, wanted)) {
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
                message =
                    "unsupported sample format (tag " + std::to_string(tag) + ", " + std::to_string(bits) + " bits)";
                return false;
            }
            if (info.channels < 1 || info.sampleRate < 1 || blockAlign != unsigned(bytesPerSample * info.channels)) {
                message = "the format description is inconsistent";
                return false;
            }
            haveFormat = true;
            if (!Skip(skip - wanted)) {
                message = "the file is cut short";
                return false;
            }
        } else if (isData) {
            if (!haveFormat) {
                message = "the audio data comes before the format description";
                return false;
            }
            const std::int64_t held = left >= 0 ? std::min(size, left) : size;
            const std::int64_t frameBytes = std::int64_t(bytesPerSample) * info.channels;
            framesLeft = held / frameBytes;
            info.frames = framesLeft;
            // A stream writer that cannot go back to fill in the size leaves a placeholder
            // of about 2 or 4 GiB (0x7FFFF000, 0xFFFFFFFF): no promise of any length.
            const bool placeholder = size >= 0x7FFFF000;
            if (held < size && !placeholder) info.promisedFrames = size / frameBytes;
            if (fileSize < 0 && placeholder) info.frames = -1;
            return true;
        } else if (!Skip(skip)) {
            message = "the file is cut short";
            return false;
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
    const std::int64_t wanted = std::min(frameCount, framesLeft);
    if (wanted <= 0) return 0;
    const std::int64_t frameBytes = std::int64_t(bytesPerSample) * info.channels;
    buffer.resize(std::size_t(wanted * frameBytes));
    file.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(wanted * frameBytes));
    if (file.bad()) {
        error = "read error";
        return -1;
    }
    // A file cut short ends at its last whole frame; one cut short since it was opened
    // (it was measured then) is an error.
    const std::int64_t got = std::int64_t(file.gcount()) / frameBytes;
    framesRead += got;
    if (got < wanted && fileSize >= 0) {
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(FilePath(path), unknown);
        if (!unknown && std::int64_t(size) < fileSize) {
            error = "the file was cut short while it was read: it ended after " + std::to_string(framesRead) +
                    " of its " + std::to_string(info.frames) + " frames";
            return -1;
        }
    }
    framesLeft = got < wanted ? 0 : framesLeft - wanted;
    const std::size_t samples = std::size_t(got) * std::size_t(info.channels);
    for (std::size_t i = 0; i < samples; ++i) frames[i] = Sample(&buffer[i * std::size_t(bytesPerSample)]);
    return got;
}

}  // namespace corvane
