// Media types for tests of the pin classes.
#include "support/TestMediaTypes.h"

#include "support/WaveTypes.h"

namespace corvane {

GUID TestSubtype(DWORD number)
{
    GUID id = MEDIASUBTYPE_PCM;
    id.Data1 = number;
    return id;
}

MediaTypeRecord AudioType(DWORD number, WORD channels)
{
    MediaTypeRecord type = WaveType(channels, 44100, WAVE_FORMAT_IEEE_FLOAT, 32);
    type.subtype = TestSubtype(number);
    return type;
}

DWORD SubtypeNumber(const AM_MEDIA_TYPE& type) { return type.subtype.Data1; }

}  // namespace corvane
