// Watches a render for output samples that are not finite numbers where the input frame
// they come from held only finite ones: the sign that settings far outside their ranges
// (or an input too loud for the gains) overflowed the float arithmetic. Samples that are
// already NaN or infinite in the input pass through without complaint.
//
// The host calls it on its own side of the graph (the frames it sends, the frames its
// sink receives), never on the plug-in's audio path. The mix is frame by frame, so
// output frame n comes from input frame n alone.
#pragma once

#include <cstdint>
#include <deque>

namespace corvane {

class OverflowCheck {
public:
    explicit OverflowCheck(int channels) : channels(channels) {}

    // The reading thread: frames about to be sent downstream, in order.
    void Sent(const float* frames, std::int64_t frameCount);
    // The streaming thread (the same one in the host, whose delivery is synchronous):
    // frames given back, in order. False once a frame turned non-finite; FirstOverflow()
    // then says which.
    bool Received(const float* frames, std::int64_t frameCount);
    // The number of the first output frame that turned non-finite, or -1.
    std::int64_t FirstOverflow() const { return firstOverflow; }

private:
    bool AllFinite(const float* frame) const;
    bool FindOverflow(const float* frames, std::int64_t frameCount);

    int channels;
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::deque<std::int64_t> nonFiniteInput;  // sent frames with a non-finite sample, not yet received
    std::int64_t firstOverflow = -1;
};

}  // namespace corvane
