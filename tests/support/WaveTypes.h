// Audio media types for tests of the format rules and of streams: a WAVEFORMATEX of
// any tag, channel count, rate and sample size.
#pragma once

#include "base/MediaTypeRecord.h"

namespace corvane {

// MEDIATYPE_Audio with the subtype of the wave-format tag, FORMAT_WaveFormatEx and an
// 18-byte WAVEFORMATEX whose block alignment and byte rate follow from the others.
MediaTypeRecord WaveType(WORD channels, DWORD rate = 44100, WORD tag = WAVE_FORMAT_IEEE_FLOAT, WORD bits = 32);

// The WAVEFORMATEX in a type's format block, for a test to change a field of it.
WAVEFORMATEX& WaveFormatOf(MediaTypeRecord& type);

}  // namespace corvane
