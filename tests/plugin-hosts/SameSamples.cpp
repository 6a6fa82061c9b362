// same-samples A B: exit 0 when two audio files hold the same 32-bit float samples
// bit for bit (same channels, same frame count), 1 with the first difference when
// they do not, 2 when a file cannot be read. Reads with libsndfile, which hands a
// float file's samples over unchanged, whatever header each writer put in front.
//
// same-samples --aligned MISSING A B: B is a recording of A that starts at another
// moment (silence before it) and may lack up to MISSING frames of A's end (silence
// after it instead). The two are aligned on their first sample that is not zero; then
// every frame of A up to B's last sound, at most MISSING frames before A's end, must be
// in B, the same bits.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool ReadAll(const char* path, SF_INFO& info, std::vector<float>& samples)
{
    info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "same-samples: %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (read != info.frames) {
        std::fprintf(stderr, "same-samples: %s: read %lld of %lld frames\n", path, static_cast<long long>(read),
                     static_cast<long long>(info.frames));
        return false;
    }
    return true;
}

// The frame of the first sample that is not zero, or the frame count when all are.
std::size_t FirstSound(const std::vector<float>& samples, int channels)
{
    std::size_t i = 0;
    while (i < samples.size() && samples[i] == 0.0f) ++i;
    return i / static_cast<std::size_t>(channels);
}

// The frame after the last sample that is not zero (0 when all are).
std::size_t EndOfSound(const std::vector<float>& samples, int channels)
{
    std::size_t i = samples.size();
    while (i > 0 && samples[i - 1] == 0.0f) --i;
    const std::size_t c = static_cast<std::size_t>(channels);
    return (i + c - 1) / c;
}

// Samples that differ between frames [from, to) of A and the frames of B shift later.
std::size_t Compare(const std::vector<float>& sa, const std::vector<float>& sb, int channels, std::size_t from,
                    std::size_t to, std::size_t shift, std::size_t& first)
{
    std::size_t differing = 0;
    const std::size_t c = static_cast<std::size_t>(channels);
    for (std::size_t i = from * c; i < to * c; ++i) {
        if (std::memcmp(&sa[i], &sb[i + shift * c], sizeof(float)) != 0 && differing++ == 0) first = i;
    }
    return differing;
}

bool ParseCount(const char* text, std::size_t& count)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != 0 || text[0] == '-') return false;
    count = static_cast<std::size_t>(value);
    return true;
}

int Aligned(const char* pathA, const char* pathB, std::size_t missing)
{
    SF_INFO a{}, b{};
    std::vector<float> sa, sb;
    if (!ReadAll(pathA, a, sa) || !ReadAll(pathB, b, sb)) return 2;
    if (a.channels != b.channels) {
        std::printf("%s has %d channels, %s has %d\n", pathA, a.channels, pathB, b.channels);
        return 1;
    }
    const std::size_t framesA = static_cast<std::size_t>(a.frames), framesB = static_cast<std::size_t>(b.frames);
    const std::size_t soundA = FirstSound(sa, a.channels), soundB = FirstSound(sb, b.channels);
    if (soundA == framesA || soundB == framesB) {
        std::printf("%s is silent\n", soundA == framesA ? pathA : pathB);
        return 1;
    }
    if (soundB < soundA) {
        std::printf("%s starts %zu frames into %s: its beginning is missing\n", pathB, soundA - soundB, pathA);
        return 1;
    }
    const std::size_t shift = soundB - soundA;
    const std::size_t endB = EndOfSound(sb, b.channels) - shift;
    const std::size_t overlap = endB < framesA ? endB : framesA;
    if (overlap + missing < framesA) {
        std::printf("%s holds %zu of the %zu frames of %s (at most %zu may be missing)\n", pathB, overlap, framesA,
                    pathA, missing);
        return 1;
    }
    std::size_t first = 0;
    const std::size_t differing = Compare(sa, sb, a.channels, 0, overlap, shift, first);
    if (differing == 0) {
        std::printf("%zu of %zu frames of %d channels are the same, %zu frames later\n", overlap, framesA, a.channels,
                    shift);
        return 0;
    }
    std::printf("%zu of %zu samples differ, %zu frames later; the first at frame %zu, channel %zu: %.9g against %.9g\n",
                differing, overlap * a.channels, shift, first / a.channels, first % a.channels,
                static_cast<double>(sa[first]), static_cast<double>(sb[first + shift * a.channels]));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--aligned") == 0) {
        std::size_t missing = 0;
        if (!ParseCount(argv[2], missing)) {
            std::fprintf(stderr, "same-samples: '%s' is not a frame count\n", argv[2]);
            return 2;
        }
        return Aligned(argv[3], argv[4], missing);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: same-samples A B\n       same-samples --aligned MISSING A B\n");
        return 2;
    }
    SF_INFO a{}, b{};
    std::vector<float> sa, sb;
    if (!ReadAll(argv[1], a, sa) || !ReadAll(argv[2], b, sb)) return 2;
    if (a.channels != b.channels || a.frames != b.frames) {
        std::printf("%s has %d channels and %lld frames, %s has %d and %lld\n", argv[1], a.channels,
                    static_cast<long long>(a.frames), argv[2], b.channels, static_cast<long long>(b.frames));
        return 1;
    }
    std::size_t first = 0;
    const std::size_t differing = Compare(sa, sb, a.channels, 0, static_cast<std::size_t>(a.frames), 0, first);
    if (differing == 0) {
        std::printf("%lld frames of %d channels are the same\n", static_cast<long long>(a.frames), a.channels);
        return 0;
    }
    std::printf("%zu of %zu samples differ; the first at frame %zu, channel %zu: %.9g against %.9g\n", differing,
                sa.size(), first / a.channels, first % a.channels, static_cast<double>(sa[first]),
                static_cast<double>(sb[first]));
    return 1;
}
