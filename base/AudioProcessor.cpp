// The abstract processing interface: the filter-wide lock, the two negotiated
// stream formats and the operations a processor provides to the in-place transform.
#include "base/AudioProcessor.h"

namespace corvane {

AudioProcessor::AudioProcessor()
{
    InitializeCriticalSection(&lock);
    // The filter fills the formats when it sets media types; until then they are
    // all zero, which no rendering path divides by (a rate of 0 gives no slopes).
    inputFormat = WAVEFORMATEX{};
    outputFormat = WAVEFORMATEX{};
}

AudioProcessor::~AudioProcessor() { DeleteCriticalSection(&lock); }

WAVEFORMATEX* AudioProcessor::InputFormat() { return &inputFormat; }

WAVEFORMATEX* AudioProcessor::OutputFormat() { return &outputFormat; }

}  // namespace corvane
