// A small RIFF WAVE writer: a header with placeholder sizes, the samples, then the sizes.
#include "host/WavWriter.h"

#include "host/FileErrorWords.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

// Appends the low `bytes` bytes of value, least significant first: 16 with bytes 4 gives 10 00 00
// 00. For 2 or 3 bytes only the low part of the value is kept.
void PutLittle(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A float sample as a signed integer of the given bits, rounded and clipped to full scale.
std::int32_t ToInteger(float sample, int bits)
{
    // Full scale is 2^(bits-1): for 16 bits, 32768. A sample of 1.0 rounds to 32768 and is clipped
    // to 32767, while -1.0 stays -32768.
    const double scale = std::ldexp(1.0, bits - 1);
    double value = std::nearbyint(static_cast<double>(sample) * scale);
    if (!(value < scale - 1.0)) value = scale - 1.0;  // also catches NaN
    if (value < -scale) value = -scale;
    return static_cast<std::int32_t>(value);
}

// The 44 bytes are the RIFF header (12), the fmt chunk (8 + 16) and the data chunk's header (8),
// as WriteHeader lays them out. Capping the data keeps the RIFF size within 32 bits.
constexpr std::uint32_t headerBytes = 44;
constexpr std::uint32_t largestData = 0xFFFFFFFFu - headerBytes;

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(std::FILE* file, int channels, int sampleRate, SampleEncoding encoding,
                                             std::string& error)
{
    // Only the header write can fail. On failure the writer is destroyed, and the file stays open
    // for the caller.
    std::unique_ptr<WavWriter> writer(new WavWriter(file, channels, encoding));
    if (!writer->WriteHeader(sampleRate)) {
        error = writer->error;
        return nullptr;
    }
    return writer;
}

WavWriter::~WavWriter() = default;

bool WavWriter::Failed()
{
    // Uses errno as left by the stream call that failed. It always returns false, so callers can
    // end with `return Failed()` or `ok || Failed()`.
    error = "cannot write the output: " + FileErrorWords(errno);
    return false;
}

int WavWriter::BytesPerSample() const
{
    // Float32 takes the last branch, 4 bytes.
    return encoding == SampleEncoding::Pcm16 ? 2 : encoding == SampleEncoding::Pcm24 ? 3 : 4;
}

bool WavWriter::WriteHeader(int sampleRate)
{
    // Bytes per frame: stereo Pcm24 gives 6, so at 48000 Hz the byte rate below is 288000.
    const std::uint32_t blockAlign = std::uint32_t(BytesPerSample() * channels);
    std::vector<unsigned char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLittle(header, 0, 4);  // filled in by Close
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The fmt chunk's length. The format tag after it is 3 for IEEE float and 1 for integer PCM.
    PutLittle(header, 16, 4);
    PutLittle(header, encoding == SampleEncoding::Float32 ? 3 : 1, 2);
    PutLittle(header, std::uint32_t(channels), 2);
    PutLittle(header, std::uint32_t(sampleRate), 4);
    PutLittle(header, std::uint32_t(sampleRate) * blockAlign, 4);
    PutLittle(header, blockAlign, 2);
    PutLittle(header, std::uint32_t(BytesPerSample() * 8), 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLittle(header, 0, 4);  // filled in by Close
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return Failed();
    return true;
}

bool WavWriter::Write(const float* frames, std::int64_t frameCount)
{
    if (file == nullptr) {
        error = "the file is closed";
        return false;
    }
    // The frames are interleaved, so there are channels samples per frame.
    const std::size_t samples = std::size_t(frameCount) * std::size_t(channels);
    const std::uint64_t bytes = std::uint64_t(samples) * std::uint64_t(BytesPerSample());
    // Checked before anything is written, so a refused block leaves the file as it was.
    if (dataBytes + bytes > largestData) {
        error = "the output is too long for a WAV file (4 GB)";
        return false;
    }
    buffer.clear();
    for (std::size_t i = 0; i < samples; ++i) {
        if (encoding == SampleEncoding::Float32) {
            std::uint32_t bits;
            // The float's bit pattern is written little-endian, whatever the host's byte order.
            std::memcpy(&bits, &frames[i], sizeof bits);
            PutLittle(buffer, bits, 4);
        } else {
            const int bitsPerSample = BytesPerSample() * 8;
            // A negative value keeps its two's-complement bits, so for 24 bits -1 becomes FF FF
            // FF.
            PutLittle(buffer, static_cast<std::uint32_t>(ToInteger(frames[i], bitsPerSample)), BytesPerSample());
        }
    }
    if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) return Failed();
    // The count grows only after the whole block was written.
    dataBytes += bytes;
    return true;
}

bool WavWriter::Close()
{
    // A second Close does nothing and succeeds.
    if (file == nullptr) return true;
    bool ok = true;
    // A data chunk of odd size is padded to an even one.
    if ((dataBytes & 1) != 0) ok = std::fputc(0, file) != EOF;
    std::vector<unsigned char> size;
    // The RIFF size is the file size less 8. With 3 data bytes it is 36 + 3 + 1 pad = 40, while
    // the data size below stays 3.
    PutLittle(size, std::uint32_t(headerBytes - 8 + dataBytes + (dataBytes & 1)), 4);
    PutLittle(size, std::uint32_t(dataBytes), 4);
    ok = ok && std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(size.data(), 1, 4, file) == 4;
    ok = ok && std::fseek(file, long(headerBytes - 4), SEEK_SET) == 0 && std::fwrite(size.data() + 4, 1, 4, file) == 4;
    ok = ok && std::fflush(file) == 0;
    // The writer counts as closed even when a step failed, so later Writes report a closed file.
    file = nullptr;
    return ok || Failed();
}

}  // namespace corvane
