// Media types for tests of the pin classes.
#include "support/TestMediaTypes.h"

#include <cstring>

GUID TestSubtype(DWORD number)
{
    GUID id = MEDIASUBTYPE_PCM;
    id.Data1 = number;
    return id;
}

MediaTypeRecord AudioType(DWORD number, WORD channels)
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = channels;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 32;
    format.nBlockAlign = static_cast<WORD>(channels * 4);
    format.nAvgBytesPerSec = 44100u * format.nBlockAlign;
    format.cbSize = 0;

    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof type);
    type.majortype = MEDIATYPE_Audio;
    type.subtype = TestSubtype(number);
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return MediaTypeRecord(type);  // copies the format block into task memory
}

DWORD SubtypeNumber(const AM_MEDIA_TYPE& type) { return type.subtype.Data1; }
