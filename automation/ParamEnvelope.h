// The automation envelope of one parameter: its segments, their evaluation, and
// the parameter's current internal value with its per-sample slopes.
#pragma once

#include "effect/CrossFeedEffect.h"
#include "effect/ParamDescriptor.h"
#include "platform/medparam.h"
#include "platform/sync.h"

#include <atomic>
#include <vector>

namespace corvane {

// Threads: the host's threads call AddSegments, Flush, SetValue and GetValue; the
// panel's thread calls SetValue, StartCapture and StopCapture; the streaming
// thread calls UpdateAt, CurrentValue and GetSlopes and reads the segments.
// AddSegments, Flush, UpdateAt, AppendBoundaries, FindSegment, SegmentCount and
// SegmentAt take the envelope's re-entrant lock (UpdateAt and AppendBoundaries
// only when the envelope holds segments); SetValue, GetValue, CurrentValue,
// GetSlopes, StartCapture and StopCapture take no lock and work on atomic fields.
class ParamEnvelope {
public:
    ParamEnvelope();
    virtual ~ParamEnvelope();
    ParamEnvelope(const ParamEnvelope&) = delete;
    ParamEnvelope& operator=(const ParamEnvelope&) = delete;

    // Takes a copy of the parameter's table row and rests at its neutral value.
    // Called once, by the automation object, before the envelope is shared.
    void Configure(const ParamDescriptor& descriptor);

    // Stores `count` segments (display values) as given, sorted by start, with
    // exact duplicates removed. When they start before the latest evaluated
    // instant, stored segments that playback has passed are dropped (never new
    // ones, never ones still ahead). `samplesPerUnit` is the sample rate divided
    // by 10,000,000. Allocates. S_OK; E_OUTOFMEMORY, with nothing changed, when
    // the array cannot grow. A batch of m segments that extends n stored ones
    // costs O(m log(n + m)), any batch at most O((n + m) log(n + m)).
    HRESULT AddSegments(DWORD count, const MP_ENVELOPE_SEGMENT* segments, double samplesPerUnit);

    // Removes every segment that overlaps [start, end] by more than one instant
    // (all of them when the span is the whole 64-bit range), forgets the latest
    // evaluated instant and, with no segment left, rests at the current value. S_OK.
    HRESULT Flush(REFERENCE_TIME start, REFERENCE_TIME end);

    // Evaluates the envelope at instant `t` (reference time) for `sampleRate`
    // samples per second: the value, and the per-sample slope and change of slope.
    // Streaming thread; allocates nothing. S_OK.
    HRESULT UpdateAt(REFERENCE_TIME t, LONG sampleRate);

    // Index of the segment that starts last at or before `t` (the last segment
    // when `t` is at or after its end), or -1.
    int FindSegment(REFERENCE_TIME t) const;

    // Appends to `points` the frame of every segment start and end that lands in
    // [start, end), in no particular order; the frame of an instant t is
    // trunc(t · samplesPerUnit + 0.5). Sets `holdsSegments` to whether the envelope
    // has any segment. Streaming thread; takes the lock. It remembers where the
    // span ended, so that a stream moving forward finds the next span's boundaries
    // in a step or two whatever the number of segments. Allocates only when the
    // list must grow: S_OK, or E_OUTOFMEMORY when it cannot.
    HRESULT AppendBoundaries(double samplesPerUnit, LONGLONG start, LONGLONG end, std::vector<LONGLONG>& points,
                             bool& holdsSegments);

    // Sets the parameter to a display value that holds until the envelope is
    // followed again. Any thread, no lock. S_OK.
    HRESULT SetValue(float display);
    // The current value in display units. Any thread, no lock. E_POINTER for null.
    HRESULT GetValue(float* display) const;
    // The current internal value: the override while set or captured, else the
    // last evaluation. Any thread, no lock.
    float CurrentValue() const;
    // The slope and change of slope of the last evaluation; E_FAIL, writing
    // nothing, when it could not describe them (a sine segment). No lock.
    HRESULT GetSlopes(double* slope, double* slopeStep) const;
    // What a piece renders from: the current value, moving by the slopes of the
    // last evaluation while the envelope is followed. While a held value governs
    // (set, resting after a flush, or captured) it does not move, so that a
    // parameter at rest renders exactly its resting value; GetSlopes still reports
    // the last evaluation. No lock.
    ParamMotion Motion() const;

    // The user takes hold of / lets go of the parameter's control. Panel thread, no lock.
    void StartCapture();
    void StopCapture();

    // Read access to the sorted segments. Each call takes the lock; a caller that
    // walks the segments holds Lock() across the walk so that they cannot change
    // under it:  CritSecLock guard(envelope.Lock());
    int SegmentCount() const;
    MP_ENVELOPE_SEGMENT SegmentAt(int index) const;  // a zero record for an index out of range
    CRITICAL_SECTION* Lock() const;

private:
    HRESULT MergeInPlace(std::vector<MP_ENVELOPE_SEGMENT>& incoming);
    HRESULT MergeDroppingHistory(const std::vector<MP_ENVELOPE_SEGMENT>& incoming, REFERENCE_TIME gridStart);
    void Settle();
    void SortEnds(std::vector<REFERENCE_TIME>& ends) const;
    int FindFrom(int hint, REFERENCE_TIME t) const;
    struct SegmentShape {
        int index = -1;   // the segment described, -1 for none
        double y0 = 0.0;  // start and end value, internal units
        double y1 = 0.0;
        double seconds = 0.0;  // length
    };
    const SegmentShape& ShapeOf(int index);
    void EvaluateInside(const MP_ENVELOPE_SEGMENT& segment, const SegmentShape& shape, REFERENCE_TIME t,
                        LONG sampleRate);
    void StoreEvaluation(double newValue, double newSlope, double newSlopeStep);

    ParamDescriptor descriptor;
    std::vector<MP_ENVELOPE_SEGMENT> segments;
    std::atomic<int> segmentCount{0};        // segments.size(), written under the lock, read without it
    std::vector<REFERENCE_TIME> sortedEnds;  // rtEnd of every segment, ascending; guarded by the lock
    std::atomic<float> value;
    std::atomic<double> slope;
    std::atomic<double> slopeStep;
    std::atomic<bool> slopesValid;
    std::atomic<bool> overridden;
    std::atomic<bool> captured;
    std::atomic<float> overrideValue;
    REFERENCE_TIME lastTime;  // guarded by the lock
    // What the streaming thread found last time, the starting points of its next
    // searches (each checked before use); guarded by the lock. The boundary cursor:
    // where the last boundary search stopped, the first start and the first end that
    // convert to `bound` or later, with their frames; valid until the segments change.
    struct BoundaryCursor {
        bool valid = false;
        double samplesPerUnit = 0.0;
        LONGLONG bound = 0;
        int startIndex = 0;
        int endIndex = 0;
        LONGLONG startFrame = 0;
        LONGLONG endFrame = 0;
    } cursor;
    SegmentShape shape;  // the segment that governed the last evaluation (-1: none, or changed since)
    mutable CRITICAL_SECTION lock;
};

}  // namespace corvane
