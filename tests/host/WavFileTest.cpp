// The small WAV reader and writer the Windows host uses: round trips, sample formats,
// headers it refuses and files cut short.
#include "host/WavReader.h"
#include "host/WavWriter.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace corvane;

namespace fs = std::filesystem;

namespace {

// Each test gets its own WAV file in the system's temporary folder, named after the test. TearDown
// removes it whether the test passed or failed.
class WavFile : public testing::Test {
protected:
    void SetUp() override
    {
        path = (fs::temp_directory_path() /
                ("corvane-wav-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav"))
                   .string();
    }
    // The file is removed even after a failure.
    void TearDown() override { fs::remove(path); }

    // Replaces the whole file with exactly these bytes. Binary mode keeps a Windows stream from
    // turning 0x0A into CR LF.
    void WriteBytes(const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Opens the file, reads up to 64 frames in one call and trims the buffer to the frames Read
    // reports. If Open fails, the failure is recorded and the result is empty. The channel count
    // and sample rate are stored only where a pointer is given.
    std::vector<float> ReadAll(int* channels = nullptr, int* rate = nullptr)
    {
        std::string error;
        std::unique_ptr<WavReader> reader = WavReader::Open(path, error);
        EXPECT_NE(reader, nullptr) << error;
        if (reader == nullptr) return {};
        if (channels != nullptr) *channels = reader->Info().channels;
        if (rate != nullptr) *rate = reader->Info().sampleRate;
        // Room for 64 frames of every channel is more than any test here writes, so one Read gets
        // the whole file.
        std::vector<float> samples(64 * std::size_t(reader->Info().channels));
        const std::int64_t got = reader->Read(samples.data(), 64);
        samples.resize(std::size_t(got) * std::size_t(reader->Info().channels));
        return samples;
    }

    std::string path;
};

// A 44-byte canonical header for the given format and data size.
std::vector<unsigned char> Header(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned dataBytes)
{
    // Writes value little endian, low byte first. For example, 16 in 4 bytes gives 16, 0, 0, 0.
    auto put = [](std::vector<unsigned char>& out, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    std::vector<unsigned char> h = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after itself: "WAVE" (4), the fmt chunk header (8) and body
    // (16), and the data chunk header (8), so 36 plus the data.
    put(h, 36 + dataBytes, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(h, 16, 4);
    put(h, tag, 2);
    put(h, channels, 2);
    put(h, rate, 4);
    // Byte rate. For example, 44100 frames of 2 channels of 16 bits give 176400 bytes a second.
    put(h, rate * channels * bits / 8, 4);
    // Block align, the bytes of one frame. For example, 2 channels of 16 bits give 4.
    put(h, channels * bits / 8, 2);
    put(h, bits, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put(h, dataBytes, 4);
    return h;
}

TEST_F(WavFile, FloatSamplesGoRoundUnchanged)
{
    const std::vector<float> samples = {0.0f, -1.0f, 0.25f, 1.5f, 1e-30f, -0.333333f};
    std::string error;
    {
        // The writer is handed an open stdio file and closed before the file is. The block ends
        // before the file is read back.
        std::FILE* file = OpenStdioFile(path, "wb");
        ASSERT_NE(file, nullptr);
        std::unique_ptr<WavWriter> writer = WavWriter::Create(file, 2, 44100, SampleEncoding::Float32, error);
        EXPECT_NE(writer, nullptr) << error;
        if (writer != nullptr) {
            EXPECT_TRUE(writer->Write(samples.data(), 3) && writer->Close());
        }
        std::fclose(file);
    }
    // A 44-byte header and 3 stereo frames of 4-byte floats, 68 bytes in all.
    EXPECT_EQ(fs::file_size(path), 44u + 6 * 4);
    int channels = 0, rate = 0;
    // Exact equality: float samples are stored and read with no scaling.
    EXPECT_EQ(ReadAll(&channels, &rate), samples);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
}

TEST_F(WavFile, IntegerSamplesAreScaledRoundedAndClipped)
{
    // 16 bits: full scale 32768. 0.5 -> 16384; 1.0 clips to 32767; -1.0 is -32768;
    // 0.00002 x 32768 = 0.655 rounds to 1; 2.0 clips to 32767.
    const std::vector<float> samples = {0.5f, 1.0f, -1.0f, 0.00002f, 2.0f, -2.0f};
    std::string error;
    {
        std::FILE* file = OpenStdioFile(path, "wb");
        ASSERT_NE(file, nullptr);
        std::unique_ptr<WavWriter> writer = WavWriter::Create(file, 1, 8000, SampleEncoding::Pcm16, error);
        EXPECT_NE(writer, nullptr) << error;
        if (writer != nullptr) {
            EXPECT_TRUE(writer->Write(samples.data(), 6) && writer->Close());
        }
        std::fclose(file);
    }
    // The reader divides by full scale 32768. So -2.0, clipped to -32768, reads back as -1.0, the
    // same as -1.0 itself.
    const std::vector<float> expected = {16384 / 32768.0f, 32767 / 32768.0f, -1.0f,
                                         1 / 32768.0f,     32767 / 32768.0f, -1.0f};
    EXPECT_EQ(ReadAll(), expected);
}

TEST_F(WavFile, ReadsEveryIntegerWidth)
{
    const struct {
        unsigned bits;
        std::vector<unsigned char> sample;  // one mono sample, little endian
        float value;
    } cases[] = {
        {8, {0xC0}, 0.5f},                      // unsigned: (192 - 128) / 128
        {16, {0x00, 0xC0}, -0.5f},              // -16384 / 32768
        {24, {0x00, 0x00, 0x40}, 0.5f},         // 4194304 / 8388608
        {32, {0x00, 0x00, 0x00, 0x80}, -1.0f},  // -2^31 / 2^31
    };
    for (const auto& c : cases) {
        // Tag 1 is integer PCM, and the data chunk holds exactly the one sample.
        std::vector<unsigned char> bytes = Header(1, 1, 8000, c.bits, unsigned(c.sample.size()));
        bytes.insert(bytes.end(), c.sample.begin(), c.sample.end());
        WriteBytes(bytes);
        EXPECT_EQ(ReadAll(), std::vector<float>{c.value}) << c.bits << " bits";
    }
}

TEST_F(WavFile, SkipsOtherChunksAndStopsAtTheLastWholeFrame)
{
    // Tag 3, 32-bit float stereo. The header promises 16 data bytes, but only 12 follow.
    std::vector<unsigned char> bytes = Header(3, 2, 48000, 32, 16);
    // A 3-byte "LIST" chunk (padded to 4) before "data", and data cut after one and a half frames.
    const std::vector<unsigned char> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 lies just past the 16-byte fmt chunk, so the LIST chunk sits between fmt and data.
    // Its 3 bytes take a pad byte to reach an even length.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    const float frame[] = {0.5f, -0.25f, 0.75f};
    const auto* raw = reinterpret_cast<const unsigned char*>(frame);
    // Three floats make one and a half stereo frames; only the first whole frame is expected back.
    bytes.insert(bytes.end(), raw, raw + sizeof frame);
    WriteBytes(bytes);
    EXPECT_EQ(ReadAll(), (std::vector<float>{0.5f, -0.25f}));
}

TEST_F(WavFile, RefusesFilesItCannotRead)
{
    std::vector<unsigned char> noData = Header(1, 2, 44100, 16, 0);
    // Keeps the RIFF header and fmt chunk and drops the data chunk's header, so no data chunk is
    // ever found.
    noData.resize(36);  // ends after the format chunk
    const struct {
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        {{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '!', '!', '!'}, "not a WAV file"},
        {Header(2, 2, 44100, 4, 0), "unsupported sample format (tag 2, 4 bits)"},
        {Header(3, 2, 44100, 16, 0), "unsupported sample format (tag 3, 16 bits)"},
        {Header(1, 0, 44100, 16, 0), "the format description is inconsistent"},
        {noData, "the file has no audio data"},
    };
    for (const auto& c : cases) {
        WriteBytes(c.bytes);
        std::string error;
        // The message is matched as a substring, so any text around it, such as the path, is
        // allowed.
        EXPECT_EQ(WavReader::Open(path, error), nullptr) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(WavFile, RefusesAChunkThatRunsPastTheEndOfTheFile)
{
    // 20-byte files: "RIFF", size 12, "WAVE", then one chunk header whose size reaches
    // far past the 20 bytes. Sizes near 4 GiB turn negative in a 32-bit long and wrap
    // to 0 in 32-bit sums; each must be refused, not walked back onto or into.
    auto hostile = [](const char* id, std::uint32_t size) {
        // The RIFF size of 12 covers "WAVE" and the one 8-byte chunk header that follows.
        std::vector<unsigned char> bytes = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E'};
        bytes.insert(bytes.end(), id, id + 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(size >> (8 * i)));
        return bytes;
    };
    const struct {
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        {hostile("junk", 0xFFFFFFF8u), "the 'junk' chunk of 4294967288 bytes runs past the end of the file"},
        {hostile("junk", 0xFFFFFFFFu), "the 'junk' chunk of 4294967295 bytes runs past the end of the file"},
        {hostile("fmt ", 0xFFFFFFF8u), "the 'fmt ' chunk of 4294967288 bytes runs past the end of the file"},
        {hostile("fmt ", 0xFFFFFFFFu), "the 'fmt ' chunk of 4294967295 bytes runs past the end of the file"},
        {hostile("\x01\xff\n ", 0x80000000u), "the '??? ' chunk of 2147483648 bytes runs past the end of the file"},
        {hostile("LIST", 1), "the 'LIST' chunk of 1 bytes runs past the end of the file"},
    };
    for (const auto& c : cases) {
        WriteBytes(c.bytes);
        std::string error;
        EXPECT_EQ(WavReader::Open(path, error), nullptr) << c.error;
        // Here the whole message is fixed: the path, a colon and the reason.
        EXPECT_EQ(error, path + ": " + c.error);
    }
}

TEST_F(WavFile, AShortDataChunkReadsToItsLastWholeFrameAndSaysHowManyItHolds)
{
    // The data chunk claims 0xFFFFFFF8 bytes (as a writer that never finished leaves
    // it); the file holds two 16-bit stereo frames and one byte more.
    std::vector<unsigned char> bytes = Header(1, 2, 44100, 16, 0xFFFFFFF8u);
    // Nine data bytes: two 4-byte stereo frames and one stray byte.
    bytes.insert(bytes.end(), {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0, 0x7F});
    WriteBytes(bytes);
    std::string error;
    std::unique_ptr<WavReader> reader = WavReader::Open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Info().frames, 2);  // 9 bytes of 4-byte frames
    EXPECT_EQ(reader->Info().promisedFrames, -1) << "a size this large is a placeholder, no promise";
    std::vector<float> samples(8);
    // Four frames are asked for, but only the two whole frames held are returned.
    ASSERT_EQ(reader->Read(samples.data(), 4), 2);
    samples.resize(4);
    // 16384, -16384, 8192, -8192 of 32768
    EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
    // At the end of the data Read returns 0, not -1: the missing bytes are not read as an error.
    EXPECT_EQ(reader->Read(samples.data(), 4), 0);
}

TEST_F(WavFile, AHeaderThatPromisesMoreThanTheFileHoldsSaysHowMany)
{
    // 400 bytes promised (100 frames of 16-bit stereo), 9 held.
    std::vector<unsigned char> bytes = Header(1, 2, 44100, 16, 400);
    bytes.insert(bytes.end(), {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0, 0x7F});
    WriteBytes(bytes);
    std::string error;
    std::unique_ptr<WavReader> reader = WavReader::Open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Info().frames, 2);
    // 400 promised bytes make 100 frames of 4 bytes; 9 held bytes make 2 whole frames.
    EXPECT_EQ(reader->Info().promisedFrames, 100);
}

TEST_F(WavFile, AFileCutShortWhileItIsReadIsAReadError)
{
    // 100,000 frames of 16-bit stereo; after the first ten are read the file is cut to 20.
    std::vector<unsigned char> bytes = Header(1, 2, 44100, 16, 400000);
    // The canonical header is 44 bytes, so the data starts there.
    const std::size_t headerBytes = bytes.size();
    // 400000 data bytes, exactly the size the header promises.
    bytes.resize(headerBytes + 400000, 0x10);
    WriteBytes(bytes);
    std::string error;
    std::unique_ptr<WavReader> reader = WavReader::Open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Info().promisedFrames, -1) << "the whole file is there";
    // Room for 4096 stereo frames, the most any single Read below asks for.
    std::vector<float> samples(2 * 4096);
    ASSERT_EQ(reader->Read(samples.data(), 10), 10);
    // Cuts the file to 20 frames of 4 bytes after the header. Ten frames have been read, so ten
    // remain before the data runs out early.
    fs::resize_file(path, headerBytes + 20 * 4);
    std::int64_t got = 0;
    // Reads until Read returns 0 for a clean end or -1 for an error; only -1 is accepted below.
    while ((got = reader->Read(samples.data(), 4096)) > 0) {
    }
    EXPECT_EQ(got, -1);
    EXPECT_NE(reader->Error().find("the file was cut short while it was read"), std::string::npos) << reader->Error();
    // The message counts the frames the header promised, 400000 bytes over 4-byte frames.
    EXPECT_NE(reader->Error().find("of its 100000 frames"), std::string::npos) << reader->Error();
}

TEST_F(WavFile, SkipsAChunkLargerThanTwoGibibytes)
{
    // A 3 GiB chunk before the format and the data: the offsets past it need 64 bits
    // (a 32-bit long turns 0xC0000000 negative). The chunk is a hole in a sparse file.
    const std::uint32_t junkSize = 0xC0000000u;
    // The RIFF size is 0xFFFFFFFF. The junk chunk's size bytes, low byte first, give 0xC0000000.
    std::vector<unsigned char> head = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W',  'A',
                                       'V', 'E', 'j', 'u', 'n',  'k',  0x00, 0x00, 0x00, 0xC0};
    WriteBytes(head);
    // Growing the file past the 20-byte head leaves a zero-filled span exactly the junk chunk's
    // size.
    fs::resize_file(path, head.size() + junkSize);
    std::vector<unsigned char> tail = Header(3, 1, 8000, 32, 4);
    // Removes "RIFF", its size and "WAVE" (12 bytes), leaving the fmt chunk and the data chunk
    // header.
    tail.erase(tail.begin(), tail.begin() + 12);  // the chunks without the RIFF header
    const float sample = -0.75f;
    const auto* raw = reinterpret_cast<const unsigned char*>(&sample);
    tail.insert(tail.end(), raw, raw + sizeof sample);
    {
        // Appends after the junk chunk, so the fmt and data chunks start past the 3 GiB offset.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }
    // Confirms that the appended chunks landed right after the junk chunk.
    ASSERT_EQ(fs::file_size(path), std::uintmax_t(head.size()) + junkSize + tail.size());
    int rate = 0;
    // The single sample and the rate can only come back if the reader found both chunks past the
    // junk.
    EXPECT_EQ(ReadAll(nullptr, &rate), std::vector<float>{-0.75f});
    EXPECT_EQ(rate, 8000);
}

}  // namespace
