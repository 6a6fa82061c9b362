// One piece of one media sample as the processor sees it, with its silence flag.
#pragma once

#include "platform/dshow.h"

namespace corvane {

// The rendering loop lays a window over an incoming media sample, moves it from
// piece to piece and hands it to the processor as input and as output.
struct SampleWindow {
    LONG frameCount = 0;             // frames in the window (nBlockAlign bytes each)
    LONG byteOffset = 0;             // offset of the first frame from the start of the sample's buffer
    IMediaSample* sample = nullptr;  // not counted: whoever fills it owns the reference
    BOOL silent = 0;                 // non-zero when the window holds silence

    // Back to the cleared state: no frames, no offset, no sample, not silent.
    void Clear();

    BOOL IsSilent() const { return silent; }

    // Stores the flag and passes it on to the sample when the sample answers
    // ISampleFlags; otherwise the flag stays on the window alone.
    void MarkSilent(BOOL flag);

    // Address of the window's first byte: the sample's buffer plus byteOffset;
    // null when there is no sample or it gives no buffer.
    BYTE* Data() const;
};

}  // namespace corvane
