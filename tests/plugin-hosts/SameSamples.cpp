// same-samples A B: exit 0 when two audio files hold the same 32-bit float samples
// bit for bit (same channels, same frame count), 1 with the first difference when
// they do not, 2 when a file cannot be read. Reads with libsndfile, which hands a
// float file's samples over unchanged, whatever header each writer put in front.
#include <sndfile.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: same-samples A B\n");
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
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < sa.size(); ++i) {
        if (std::memcmp(&sa[i], &sb[i], sizeof(float)) != 0 && differing++ == 0) first = i;
    }
    if (differing == 0) {
        std::printf("%lld frames of %d channels are the same\n", static_cast<long long>(a.frames), a.channels);
        return 0;
    }
    std::printf("%zu of %zu samples differ; the first at frame %zu, channel %zu: %.9g against %.9g\n", differing,
                sa.size(), first / a.channels, first % a.channels, static_cast<double>(sa[first]),
                static_cast<double>(sb[first]));
    return 1;
}
