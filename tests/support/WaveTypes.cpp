// Audio media types for tests of the format rules and of streams.
#include "support/WaveTypes.h"

#include <cstring>

namespace corvane {

MediaTypeRecord WaveType(WORD channels, DWORD rate, WORD tag, WORD bits)
{
    WAVEFORMATEX format;
    format.wFormatTag = tag;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.cbSize = 0;

    // The wave-format subtypes share one identifier but for the tag in the first field.
    GUID subtype = MEDIASUBTYPE_PCM;
    subtype.Data1 = tag;

    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof type);
    type.majortype = MEDIATYPE_Audio;
    type.subtype = subtype;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return MediaTypeRecord(type);  // copies the format block into task memory
}

WAVEFORMATEX& WaveFormatOf(MediaTypeRecord& type) { return *reinterpret_cast<WAVEFORMATEX*>(type.pbFormat); }

}  // namespace corvane
