// The cross-feed on separate left and right buffers, chunk by chunk through an
// interleaved scratch block.
#include "effect/PlanarCrossFeed.h"

#include "effect/ParamTable.h"

#include <algorithm>
#include <cmath>

PlanarCrossFeed::PlanarCrossFeed(std::uint32_t rate) : sampleRate(rate)
{
    for (DWORD index = 0; index < paramCount; ++index) {
        const ParamDescriptor& row = ParamTableRow(index);
        piece.param[index].value = DisplayToInternal(row, row.info.mpdNeutralValue);
    }
}

void PlanarCrossFeed::SetDisplayValue(std::uint32_t index, float display)
{
    if (index >= paramCount || !std::isfinite(display)) return;
    piece.param[index].value = DisplayToInternal(ParamTableRow(index), display);
}

float PlanarCrossFeed::InternalValue(std::uint32_t index) const
{
    return index < paramCount ? piece.param[index].value : 0.0f;
}

void PlanarCrossFeed::Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             std::uint32_t frames)
{
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(chunkFrames, frames - done);
        for (std::uint32_t k = 0; k < count; ++k) {
            scratch[2 * k] = inLeft[done + k];
            scratch[2 * k + 1] = inRight[done + k];
        }
        RenderCrossFeed(scratch, scratch, static_cast<std::int32_t>(count), 2, sampleRate, piece);
        for (std::uint32_t k = 0; k < count; ++k) {
            outLeft[done + k] = scratch[2 * k];
            outRight[done + k] = scratch[2 * k + 1];
        }
        done += count;
    }
}
