// Media types for tests of the pin classes: audio types told apart by their subtype number.
#pragma once

#include "base/MediaTypeRecord.h"

#include <string>
#include <vector>

namespace corvane {

// The subtype with this number in its first field, in the family of the audio subtypes.
GUID TestSubtype(DWORD number);

// A fully specified audio type: MEDIATYPE_Audio, TestSubtype(number), FORMAT_WaveFormatEx
// with an 18-byte float WAVEFORMATEX of the given channels at 44,100 Hz.
MediaTypeRecord AudioType(DWORD number, WORD channels = 2);

// The number of an AudioType's subtype.
DWORD SubtypeNumber(const AM_MEDIA_TYPE& type);

// The calls a test filter and its pins record, in order ("Input.Activate", ...).
using CallLog = std::vector<std::string>;

}  // namespace corvane
