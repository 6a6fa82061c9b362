// Writes audio files through libsndfile, whose file calls are made here.
#include "host/SndfileWriter.h"

#include "host/FileErrorWords.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

// Writes audio through libsndfile's virtual I/O onto a descriptor that the caller owns. Create
// checks the container and encoding pair, then opens libsndfile over the static byte calls,
// passing the writer itself as their user data so each call finds the descriptor. WriteBytes
// records the first errno it meets in systemError. Write and Close check that value after
// libsndfile answers, so FailureText can give the system's reason rather than only a library code.
// Call Write any number of times, then Close.
int SndfileWriter::MajorFormat(const std::string& container)
{
    if (container == "wav") return SF_FORMAT_WAV;
    if (container == "w64") return SF_FORMAT_W64;
    if (container == "flac") return SF_FORMAT_FLAC;
    if (container == "aiff" || container == "aif") return SF_FORMAT_AIFF;
    if (container == "caf") return SF_FORMAT_CAF;
    if (container == "raw") return SF_FORMAT_RAW;
    return 0;
}

// Float32 falls through to the shared return, so any encoding other than the two PCM cases gets
// float samples.
int SndfileWriter::Subformat(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::Pcm16: return SF_FORMAT_PCM_16;
    case SampleEncoding::Pcm24: return SF_FORMAT_PCM_24;
    case SampleEncoding::Float32: break;
    }
    return SF_FORMAT_FLOAT;
}

std::unique_ptr<SndfileWriter> SndfileWriter::Create(std::FILE* file, const std::string& container, int channels,
                                                     int sampleRate, SampleEncoding encoding, std::string& error)
{
    SF_INFO format = {};
    format.channels = channels;
    format.samplerate = sampleRate;
    format.format = MajorFormat(container) | Subformat(encoding);
    // The zero test is needed because a subformat alone names no container; sf_format_check then
    // refuses pairs, channel counts or rates that libsndfile will not write.
    if (MajorFormat(container) == 0 || !sf_format_check(&format)) {
        error = "cannot write " + container + " files in that sample format";
        return nullptr;
    }
    // The bytes go to the descriptor behind the caller's FILE with plain read and write calls, not
    // through the FILE's own buffer.
    std::unique_ptr<SndfileWriter> writer(new SndfileWriter(fileno(file)));
    // One table serves every writer; the writer passed as user data tells each call which
    // descriptor to use.
    static SF_VIRTUAL_IO calls = {Length, Seek, ReadBytes, WriteBytes, Tell};
    writer->file = sf_open_virtual(&calls, SFM_WRITE, &format, writer.get());
    if (writer->file == nullptr) {
        // With no handle yet, sf_error(nullptr) reports the failed open; a failed header write may
        // already have set systemError, which FailureText prefers.
        error = writer->FailureText(sf_error(nullptr));
        return nullptr;
    }
    // No peak chunk: the file then holds only the samples and their format.
    sf_command(writer->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Floats beyond full scale are stored clipped in integer formats instead of wrapping round.
    sf_command(writer->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return writer;
}

SndfileWriter::~SndfileWriter()
{
    if (file != nullptr) sf_close(file);
}

sf_count_t SndfileWriter::Length(void* writer)
{
    struct stat status = {};
    // -1 tells libsndfile that the length could not be found.
    if (fstat(static_cast<SndfileWriter*>(writer)->descriptor, &status) != 0) return -1;
    return status.st_size;
}

sf_count_t SndfileWriter::Seek(sf_count_t offset, int whence, void* writer)
{
    // lseek returns the new offset or -1, which is the answer libsndfile expects.
    return lseek(static_cast<SndfileWriter*>(writer)->descriptor, offset, whence);
}

sf_count_t SndfileWriter::ReadBytes(void* bytes, sf_count_t count, void* writer)
{
    auto* self = static_cast<SndfileWriter*>(writer);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got = read(self->descriptor, static_cast<char*>(bytes) + done, std::size_t(count - done));
        // A read interrupted by a signal is retried rather than counted as the end.
        if (got < 0 && errno == EINTR) continue;
        // End of file or an error stops the loop; the short count tells libsndfile how far it got.
        if (got <= 0) break;
        done += got;
    }
    return done;
}

sf_count_t SndfileWriter::WriteBytes(const void* bytes, sf_count_t count, void* writer)
{
    auto* self = static_cast<SndfileWriter*>(writer);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t put = write(self->descriptor, static_cast<const char*>(bytes) + done, std::size_t(count - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // Only the first failure is kept. A write that returns 0 sets no errno, so it is
            // reported as a full disk.
            if (self->systemError == 0) self->systemError = put < 0 ? errno : ENOSPC;
            break;
        }
        done += put;
    }
    return done;
}

sf_count_t SndfileWriter::Tell(void* writer)
{
    return lseek(static_cast<SndfileWriter*>(writer)->descriptor, 0, SEEK_CUR);
}

std::string SndfileWriter::FailureText(int libraryError) const
{
    if (systemError != 0) return "cannot write the output: " + FileErrorWords(systemError);
    return std::string("cannot write the output (") + sf_error_number(libraryError) + ")";
}

bool SndfileWriter::Write(const float* frames, std::int64_t frameCount)
{
    if (file == nullptr) {
        error = "the file is closed";
        return false;
    }
    // Once systemError is set, every later Write fails, even when libsndfile reports all frames
    // written.
    if (sf_writef_float(file, frames, frameCount) != frameCount || systemError != 0) {
        error = FailureText(sf_error(file));
        return false;
    }
    return true;
}

// libsndfile writes the final header when it closes. The file itself stays open for the
// caller, who puts it in place.
bool SndfileWriter::Close()
{
    if (file == nullptr) return true;
    const int result = sf_close(file);
    // The handle is cleared before the result is checked, so a second Close returns true and the
    // destructor does not close it again.
    file = nullptr;
    if (result != 0 || systemError != 0) {
        error = FailureText(result);
        return false;
    }
    return true;
}

}  // namespace corvane
