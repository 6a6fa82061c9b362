// The cross-feed on separate left and right buffers, chunk by chunk through an
// interleaved scratch block.
#include "effect/PlanarCrossFeed.h"

#include "effect/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace {

// The copies in and out of the scratch block. A full chunk has a constant frame
// count and the scratch block is the object's own, so the compiler vectorizes
// these loops at the usual optimisation level (a variable count or a possible
// overlap would keep them scalar, at several times the cost of the mix itself).
template <typename Count>
void Interleave(const float* __restrict left, const float* __restrict right, float* __restrict frames, Count count)
{
    for (Count k = 0; k < count; ++k) {
        frames[2 * k] = left[k];
        frames[2 * k + 1] = right[k];
    }
}

template <typename Count>
void Deinterleave(const float* __restrict frames, float* __restrict left, float* __restrict right, Count count)
{
    for (Count k = 0; k < count; ++k) {
        left[k] = frames[2 * k];
        right[k] = frames[2 * k + 1];
    }
}

// Where both outputs are one buffer (no host should connect them so) the right
// channel is what stays, as a plain copy frame by frame would leave it.
void DeinterleaveToOne(const float* frames, float* out, std::uint32_t count)
{
    for (std::uint32_t k = 0; k < count; ++k) out[k] = frames[2 * k + 1];
}

}  // namespace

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
        if (count == chunkFrames) Interleave(inLeft + done, inRight + done, scratch, chunkFrames);
        else Interleave(inLeft + done, inRight + done, scratch, count);
        RenderCrossFeed(scratch, scratch, static_cast<std::int32_t>(count), 2, sampleRate, piece);
        if (outLeft == outRight) DeinterleaveToOne(scratch, outLeft + done, count);
        else if (count == chunkFrames) Deinterleave(scratch, outLeft + done, outRight + done, chunkFrames);
        else Deinterleave(scratch, outLeft + done, outRight + done, count);
        done += count;
    }
}

void PlanarCrossFeed::RunPorts(float* const* ports, std::uint64_t frames)
{
    for (std::uint32_t p = portFirstControl; p < pluginPortCount; ++p)
        if (ports[p] != nullptr) SetDisplayValue(ParamOfPort(p), *ports[p]);
    const float* inLeft = ports[portInLeft];
    const float* inRight = ports[portInRight];
    float* outLeft = ports[portOutLeft];
    float* outRight = ports[portOutRight];
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr) return;
    // A run longer than the effect's 32-bit frame counts is rendered in parts.
    while (frames > 0) {
        const std::uint32_t part = frames > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(frames);
        Render(inLeft, inRight, outLeft, outRight, part);
        inLeft += part;
        inRight += part;
        outLeft += part;
        outRight += part;
        frames -= part;
    }
}
