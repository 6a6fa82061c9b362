// The automation envelope of one parameter.
#include "automation/ParamEnvelope.h"

#include "base/SampleGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

namespace corvane {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr REFERENCE_TIME earliestTime = std::numeric_limits<REFERENCE_TIME>::min();
constexpr REFERENCE_TIME latestTime = std::numeric_limits<REFERENCE_TIME>::max();

// The fields read without the lock are published with release stores and read with
// acquire loads: each is meaningful on its own, and the one order that matters (the
// override value before the flag that makes it current) is kept. Sequentially
// consistent stores would put a full fence on the audio path for every field.
constexpr std::memory_order publish = std::memory_order_release;
constexpr std::memory_order observe = std::memory_order_acquire;

// Length of [from, to] (to >= from) in reference-time units. Taken in unsigned
// 64-bit arithmetic, which is exact where the signed difference would overflow.
double Span(REFERENCE_TIME from, REFERENCE_TIME to)
{
    return static_cast<double>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
}

// An instant moved down to the sample grid and back: trunc(trunc(t * h) / h + 0.5).
// Without a usable rate there is no grid and the instant stays as it is.
REFERENCE_TIME OnSampleGrid(REFERENCE_TIME time, double samplesPerUnit)
{
    if (!(samplesPerUnit > 0.0) || !std::isfinite(samplesPerUnit)) return time;
    const SampleGrid grid = SampleGrid::OfSamplesPerUnit(samplesPerUnit);
    return grid.TimeAt(grid.FramesBefore(time));
}

std::uint32_t Bits(float number)
{
    std::uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

// Orders by start, then by the remaining fields (values by their bits, which is a
// total order even for NaN), so that identical records always end up side by side.
bool OrderedBefore(const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b)
{
    if (a.rtStart != b.rtStart) return a.rtStart < b.rtStart;
    if (a.rtEnd != b.rtEnd) return a.rtEnd < b.rtEnd;
    if (Bits(a.valStart) != Bits(b.valStart)) return Bits(a.valStart) < Bits(b.valStart);
    if (Bits(a.valEnd) != Bits(b.valEnd)) return Bits(a.valEnd) < Bits(b.valEnd);
    if (a.iCurve != b.iCurve) return a.iCurve < b.iCurve;
    return a.flags < b.flags;
}

bool SameSegment(const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b)
{
    return a.rtStart == b.rtStart && a.rtEnd == b.rtEnd && Bits(a.valStart) == Bits(b.valStart) &&
           Bits(a.valEnd) == Bits(b.valEnd) && a.iCurve == b.iCurve && a.flags == b.flags;
}

// The segment that starts last at or before t in an array sorted by start (one
// of them where several start at t), the last segment whenever t is at or after
// its end, or -1 before every start.
int FindIn(const std::vector<MP_ENVELOPE_SEGMENT>& sorted, REFERENCE_TIME t)
{
    const int count = static_cast<int>(sorted.size());
    if (count == 0) return -1;
    if (t >= sorted[count - 1].rtEnd) return count - 1;

    // Halve [low, high) until it holds one candidate.
    int low = 0;
    int high = count;
    int middle = (low + high) / 2;
    do {
        const REFERENCE_TIME start = sorted[middle].rtStart;
        if (start == t) return middle;
        if (t < start) high = middle;
        else low = middle;
        middle = (low + high) / 2;
    } while (middle != low);

    while (middle >= 0 && sorted[middle].rtStart > t) --middle;
    return middle;
}

// Whether segment c of a sorted array is the one FindIn gives for t, in the cases
// where that answer is unique: c starts at or before t, the next one after it,
// and no neighbour shares a start equal to t.
bool Governs(const std::vector<MP_ENVELOPE_SEGMENT>& sorted, int c, REFERENCE_TIME t)
{
    const int count = static_cast<int>(sorted.size());
    if (c < 0 || c >= count) return false;
    const REFERENCE_TIME start = sorted[c].rtStart;
    if (start > t) return false;
    if (c + 1 < count && sorted[c + 1].rtStart <= t) return false;
    return start < t || c == 0 || sorted[c - 1].rtStart != t;
}

// The first index in [low, count) for which `before` is false (count when there
// is none), where `before` is true up to some index and false from there on, and
// true for every index below `low`. The search starts at `hint` and gallops
// outward, so a right or nearly right hint costs one or a few probes; the answer
// is the same from any hint.
template <typename Before>
int FirstNotBefore(int low, int count, int hint, Before before)
{
    // before(j) for every j < low; !before(j) for every j >= high
    int high = count;
    hint = std::clamp(hint, low, count);
    long long stride = 1;
    if (hint < count && before(hint)) {
        low = hint + 1;
        while (low < high) {
            const int probe = static_cast<int>(std::min<long long>(high - 1, low + stride - 1));
            if (!before(probe)) {
                high = probe;
                break;
            }
            low = probe + 1;
            stride *= 2;
        }
    } else {
        high = hint;
        while (low < high) {
            const int probe = static_cast<int>(std::max<long long>(low, high - stride));
            if (before(probe)) {
                low = probe + 1;
                break;
            }
            high = probe;
            stride *= 2;
        }
    }
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle)) low = middle + 1;
        else high = middle;
    }
    return low;
}

// The frame given for "no instant here": later than every span's end.
constexpr LONGLONG noFrame = std::numeric_limits<LONGLONG>::max();

// Appends the frames of one ascending run of `count` instants (frameAt(j) is the
// frame of instant j) that land in [start, end). `index` and `frame` say where the
// last search stopped: the first instant at or after the last span's end, and its
// frame. When `onward` (nothing changed and this span begins at or after that
// end) and that instant is not before `start`, it is where this span's run
// begins, and a span holding no instant costs two comparisons. On return they say
// where this search stopped: the first instant at or after the later of start and end.
template <typename FrameAt>
void AppendRun(int count, FrameAt frameAt, LONGLONG start, LONGLONG end, bool onward, int& index, LONGLONG& frame,
               std::vector<LONGLONG>& points)
{
    const auto before = [&](LONGLONG bound) { return [&, bound](int j) { return frameAt(j) < bound; }; };
    int first = index;
    LONGLONG firstFrame = frame;
    if (!onward || firstFrame < start) {
        first = FirstNotBefore(0, count, index, before(start));
        firstFrame = first < count ? frameAt(first) : noFrame;
    }
    index = first;
    frame = firstFrame;
    if (firstFrame >= end) return;
    const int last = FirstNotBefore(first, count, first, before(end));
    for (int j = first; j < last; ++j) points.push_back(frameAt(j));
    index = last;
    frame = last < count ? frameAt(last) : noFrame;
}

}  // namespace

ParamEnvelope::ParamEnvelope()
    : descriptor{},
      value(0.0f),
      slope(0.0),
      slopeStep(0.0),
      slopesValid(true),
      overridden(false),
      captured(false),
      overrideValue(0.0f),
      lastTime(0)
{
    InitializeCriticalSection(&lock);
}

ParamEnvelope::~ParamEnvelope() { DeleteCriticalSection(&lock); }

void ParamEnvelope::Configure(const ParamDescriptor& row)
{
    CritSecLock guard(&lock);
    descriptor = row;
    shape.index = -1;
    value.store(DisplayToInternal(descriptor, descriptor.info.mpdNeutralValue), publish);
    Settle();
}

// With nothing to follow, the parameter rests at its current value.
void ParamEnvelope::Settle()
{
    if (segments.empty() && !overridden.load(observe) && !captured.load(observe)) {
        overrideValue.store(value.load(observe), publish);
        overridden.store(true, publish);
    }
}

HRESULT ParamEnvelope::AddSegments(DWORD count, const MP_ENVELOPE_SEGMENT* given, double samplesPerUnit)
{
    if (count == 0 || given == nullptr) return S_OK;
    // The batch is put in order before the lock is taken: that touches nothing the
    // streaming thread reads.
    std::vector<MP_ENVELOPE_SEGMENT> incoming;
    try {
        incoming.assign(given, given + count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
    // Hosts send segments in time order; the check is cheaper than a sort of sorted data.
    if (!std::is_sorted(incoming.begin(), incoming.end(), OrderedBefore))
        std::sort(incoming.begin(), incoming.end(), OrderedBefore);
    REFERENCE_TIME gridStart = latestTime;
    for (const MP_ENVELOPE_SEGMENT& segment : incoming)
        gridStart = std::min(gridStart, OnSampleGrid(segment.rtStart, samplesPerUnit));

    CritSecLock guard(&lock);
    const HRESULT hr = gridStart < lastTime ? MergeDroppingHistory(incoming, gridStart) : MergeInPlace(incoming);
    if (FAILED(hr)) return hr;
    segmentCount.store(static_cast<int>(segments.size()), publish);
    cursor.valid = false;
    shape.index = -1;
    return S_OK;
}

// Adds a sorted batch that starts at or after the latest evaluated instant, so that
// nothing stored is passed history. Only the stored segments (and ends) ordered after
// the batch's first move, and finding what is already stored costs a search per new
// segment: a batch that extends the envelope, as hosts send them, costs
// O(m log(n + m)) for m new and n stored segments, any batch O(n + m log(n + m)).
// Under the lock; nothing changes when memory runs out.
HRESULT ParamEnvelope::MergeInPlace(std::vector<MP_ENVELOPE_SEGMENT>& incoming)
{
    incoming.erase(std::unique(incoming.begin(), incoming.end(), SameSegment), incoming.end());
    incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                  [this](const MP_ENVELOPE_SEGMENT& segment) {
                                      return std::binary_search(segments.begin(), segments.end(), segment,
                                                                OrderedBefore);
                                  }),
                   incoming.end());
    if (incoming.empty()) return S_OK;
    if (segments.empty()) {
        // The first batch is the whole array: no copy, nothing to merge.
        try {
            sortedEnds.reserve(incoming.size());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::length_error&) {
            return E_OUTOFMEMORY;
        }
        segments.swap(incoming);
        SortEnds(sortedEnds);
        return S_OK;
    }
    // Room grows geometrically, so that many small batches copy the array a bounded
    // number of times in all.
    const auto makeRoom = [](auto& array, std::size_t extra) {
        const std::size_t needed = array.size() + extra;
        if (needed > array.capacity()) array.reserve(std::max(needed, 2 * array.capacity()));
    };
    try {
        makeRoom(segments, incoming.size());
        makeRoom(sortedEnds, incoming.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }

    const std::ptrdiff_t stored = static_cast<std::ptrdiff_t>(segments.size());
    segments.insert(segments.end(), incoming.begin(), incoming.end());
    const auto firstNew = segments.begin() + stored;
    std::inplace_merge(std::upper_bound(segments.begin(), firstNew, incoming.front(), OrderedBefore), firstNew,
                       segments.end(), OrderedBefore);

    for (const MP_ENVELOPE_SEGMENT& segment : incoming) sortedEnds.push_back(segment.rtEnd);
    const auto firstNewEnd = sortedEnds.begin() + stored;
    if (!std::is_sorted(firstNewEnd, sortedEnds.end())) std::sort(firstNewEnd, sortedEnds.end());
    std::inplace_merge(std::upper_bound(sortedEnds.begin(), firstNewEnd, *firstNewEnd), firstNewEnd, sortedEnds.end());
    return S_OK;
}

// Adds a sorted batch that starts before the latest evaluated instant. The stored
// segments ordered before the one governing the batch's earliest start (moved to the
// sample grid) are passed history: none of them can govern an instant from there on.
// Dropping them keeps the array from growing without end during playback. The new
// segments themselves are always kept. Rebuilds the array: O((n + m) log(n + m)).
// Under the lock; nothing changes when memory runs out.
HRESULT ParamEnvelope::MergeDroppingHistory(const std::vector<MP_ENVELOPE_SEGMENT>& incoming, REFERENCE_TIME gridStart)
{
    std::vector<MP_ENVELOPE_SEGMENT> merged;
    std::vector<REFERENCE_TIME> ends;
    try {
        merged.reserve(segments.size() + incoming.size());
        ends.reserve(segments.size() + incoming.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
    // The stored segments are kept in the same order, so a merge sorts the whole.
    std::merge(segments.begin(), segments.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
               OrderedBefore);
    const int governing = FindIn(merged, gridStart);
    if (governing > 0) {
        const auto passedEnd = std::lower_bound(segments.begin(), segments.end(), merged[governing], OrderedBefore);
        merged.clear();
        std::merge(passedEnd, segments.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
                   OrderedBefore);
    }
    merged.erase(std::unique(merged.begin(), merged.end(), SameSegment), merged.end());
    segments.swap(merged);
    SortEnds(ends);
    sortedEnds.swap(ends);
    return S_OK;
}

HRESULT ParamEnvelope::Flush(REFERENCE_TIME start, REFERENCE_TIME end)
{
    CritSecLock guard(&lock);
    // The whole 64-bit range also takes segments that sit at its very ends,
    // which no overlap test against it can catch.
    const bool everything = start == earliestTime && end == latestTime;
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [&](const MP_ENVELOPE_SEGMENT& segment) {
                                      return everything || (start < segment.rtEnd && end > segment.rtStart);
                                  }),
                   segments.end());
    segmentCount.store(static_cast<int>(segments.size()), publish);
    SortEnds(sortedEnds);  // fewer than before: fits the capacity it has
    cursor.valid = false;
    shape.index = -1;
    lastTime = 0;
    Settle();
    return S_OK;
}

int ParamEnvelope::FindSegment(REFERENCE_TIME t) const
{
    CritSecLock guard(&lock);
    return FindIn(segments, t);
}

// FindIn's answer, found in a step where playback moved on within the segment of
// the hint or into the next one.
int ParamEnvelope::FindFrom(int hint, REFERENCE_TIME t) const
{
    if (segments.empty()) return -1;
    if (t < segments.back().rtEnd) {
        if (Governs(segments, hint, t)) return hint;
        if (Governs(segments, hint + 1, t)) return hint + 1;
    }
    return FindIn(segments, t);
}

HRESULT ParamEnvelope::AppendBoundaries(double samplesPerUnit, LONGLONG start, LONGLONG end,
                                        std::vector<LONGLONG>& points, bool& holdsSegments)
{
    // An envelope without segments has no boundaries: no need to wait for its lock.
    holdsSegments = segmentCount.load(observe) > 0;
    if (!holdsSegments) return S_OK;
    CritSecLock guard(&lock);
    holdsSegments = !segments.empty();
    if (!holdsSegments) return S_OK;
    const int count = static_cast<int>(segments.size());
    const double h = samplesPerUnit;
    const SampleGrid grid = SampleGrid::OfSamplesPerUnit(h);
    const auto toFrame = [&grid](REFERENCE_TIME t) { return grid.FrameAt(t); };
    try {
        if (!(h > 0.0)) {
            // Without a positive rate the conversion need not grow with t: look at every segment.
            const auto inSpan = [&](LONGLONG frame) { return start <= frame && frame < end; };
            for (const MP_ENVELOPE_SEGMENT& segment : segments) {
                if (inSpan(toFrame(segment.rtStart))) points.push_back(toFrame(segment.rtStart));
                if (inSpan(toFrame(segment.rtEnd))) points.push_back(toFrame(segment.rtEnd));
            }
            return S_OK;
        }
        // With h > 0 the frame never decreases as t grows, so the starts (stored in
        // ascending order) and the ends (kept in a sorted copy) that land in the
        // span are each one run. A span that begins where the last one ended, with
        // nothing changed since, takes up the search where it stopped.
        const bool onward = cursor.valid && cursor.samplesPerUnit == h && start >= cursor.bound;
        AppendRun(
            count, [&](int j) { return toFrame(segments[j].rtStart); }, start, end, onward, cursor.startIndex,
            cursor.startFrame, points);
        AppendRun(
            count, [&](int j) { return toFrame(sortedEnds[j]); }, start, end, onward, cursor.endIndex, cursor.endFrame,
            points);
        cursor.valid = true;
        cursor.samplesPerUnit = h;
        cursor.bound = std::max(start, end);
    } catch (const std::exception&) {  // the list could not grow
        cursor.valid = false;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ParamEnvelope::UpdateAt(REFERENCE_TIME t, LONG sampleRate)
{
    // Without segments there is nothing to evaluate: no need to wait for the lock.
    // Segments added just after this look are evaluated at the next instant, as
    // they would be had they come just after the evaluation.
    if (segmentCount.load(observe) == 0) return S_OK;
    CritSecLock guard(&lock);
    if (segments.empty()) return S_OK;

    // The search starts from the segment that governed the last evaluation.
    const int index = FindFrom(shape.index, t);
    slopesValid.store(true, publish);
    if (index < 0 || index >= static_cast<int>(segments.size())) {
        // Before every segment the value holds.
        slope.store(0.0, publish);
        slopeStep.store(0.0, publish);
    } else {
        const MP_ENVELOPE_SEGMENT& segment = segments[index];
        const SegmentShape& shape = ShapeOf(index);
        if (t < segment.rtStart || t > segment.rtEnd) {
            // In a gap or after the end: the end value of the segment that started last.
            StoreEvaluation(shape.y1, 0.0, 0.0);
        } else {
            overridden.store(false, publish);  // follow the envelope again unless the user holds the control
            EvaluateInside(segment, shape, t, sampleRate);
        }
    }
    lastTime = std::max(lastTime, t);
    return S_OK;
}

// The value at t inside [rtStart, rtEnd], with the per-sample forward differences
// of the curve: adding slope once per sample, and slopeStep to slope after each
// sample, reproduces a linear or square curve at every later sample. With
// x the elapsed fraction and N the segment's length in samples:
//   linear     v = y0 + dy x                    slope = dy / N
//   square     v = base + A u^2, u = x          A = dy,  base = y0
//   invsquare  v = base + A u^2, u = x - 1      A = -dy, base = y1
//              slope = (A / N)(2u + 1 / N)      slopeStep = 2A / N^2
//   sine       v = y0 + dy (0.5 + 0.5 sin((x - 0.5) pi)), no slopes
void ParamEnvelope::EvaluateInside(const MP_ENVELOPE_SEGMENT& segment, const SegmentShape& shape, REFERENCE_TIME t,
                                   LONG sampleRate)
{
    const double y0 = shape.y0;
    const double y1 = shape.y1;
    const double dy = y1 - y0;
    const double seconds = shape.seconds;
    const int curve = segment.iCurve;

    if (curve == MP_CURVE_JUMP) {
        StoreEvaluation(y0, 0.0, 0.0);  // the jump to y1 happens after rtEnd
        return;
    }
    const bool knownShape =
        curve == MP_CURVE_LINEAR || curve == MP_CURVE_SQUARE || curve == MP_CURVE_INVSQUARE || curve == MP_CURVE_SINE;
    if (seconds == 0.0 || !knownShape) {
        // A segment of no length has no shape to follow, and an unknown shape
        // none we can follow: both give their end value, flat.
        StoreEvaluation(y1, 0.0, 0.0);
        return;
    }

    const double x = (Span(segment.rtStart, t) / static_cast<double>(unitsPerSecond)) / seconds;
    const double samples = sampleRate * seconds;
    // Without a positive sample rate there is no per-sample step to describe.
    const bool perSample = samples > 0.0;

    if (curve == MP_CURVE_LINEAR) {
        StoreEvaluation(y0 + dy * x, perSample ? dy / samples : 0.0, 0.0);
    } else if (curve == MP_CURVE_SINE) {
        value.store(static_cast<float>(y0 + dy * (0.5 + 0.5 * std::sin((x - 0.5) * pi))), publish);
        slopesValid.store(false, publish);  // a sine has no constant second difference
    } else {
        const bool square = curve == MP_CURVE_SQUARE;
        const double amplitude = square ? dy : -dy;
        const double base = square ? y0 : y1;
        const double u = square ? x : x - 1.0;
        if (perSample)
            StoreEvaluation(amplitude * u * u + base, (amplitude / samples) * (2.0 * u + 1.0 / samples),
                            2.0 * amplitude / (samples * samples));
        else StoreEvaluation(amplitude * u * u + base, 0.0, 0.0);
    }
}

// The governing segment's end values in internal units and its length in seconds,
// worked out once for as long as that segment governs.
const ParamEnvelope::SegmentShape& ParamEnvelope::ShapeOf(int index)
{
    if (shape.index != index) {
        const MP_ENVELOPE_SEGMENT& segment = segments[index];
        shape.index = index;
        shape.y0 = DisplayToInternal(descriptor, segment.valStart);
        shape.y1 = DisplayToInternal(descriptor, segment.valEnd);
        shape.seconds = Span(segment.rtStart, segment.rtEnd) / static_cast<double>(unitsPerSecond);
    }
    return shape;
}

void ParamEnvelope::StoreEvaluation(double newValue, double newSlope, double newSlopeStep)
{
    value.store(static_cast<float>(newValue), publish);
    slope.store(newSlope, publish);
    slopeStep.store(newSlopeStep, publish);
}

HRESULT ParamEnvelope::SetValue(float display)
{
    const float internal = DisplayToInternal(descriptor, display);
    // The override value is in place before the flag that makes it current.
    overrideValue.store(internal, publish);
    value.store(internal, publish);
    slope.store(0.0, publish);
    slopeStep.store(0.0, publish);
    overridden.store(true, publish);
    return S_OK;
}

HRESULT ParamEnvelope::GetValue(float* display) const
{
    if (display == nullptr) return E_POINTER;
    *display = InternalToDisplay(descriptor, CurrentValue());
    return S_OK;
}

float ParamEnvelope::CurrentValue() const
{
    const bool held = overridden.load(observe) || captured.load(observe);
    return held ? overrideValue.load(observe) : value.load(observe);
}

HRESULT ParamEnvelope::GetSlopes(double* slopeOut, double* slopeStepOut) const
{
    if (!slopesValid.load(observe)) return E_FAIL;
    if (slopeOut == nullptr || slopeStepOut == nullptr) return E_POINTER;
    *slopeOut = slope.load(observe);
    *slopeStepOut = slopeStep.load(observe);
    return S_OK;
}

ParamMotion ParamEnvelope::Motion() const
{
    ParamMotion motion;
    const bool held = overridden.load(observe) || captured.load(observe);
    if (held) {
        motion.value = overrideValue.load(observe);
        return motion;
    }
    motion.value = value.load(observe);
    if (GetSlopes(&motion.slope, &motion.slopeStep) != S_OK) motion.slope = motion.slopeStep = 0.0;
    return motion;
}

void ParamEnvelope::StartCapture() { captured.store(true, publish); }

void ParamEnvelope::StopCapture() { captured.store(false, publish); }

int ParamEnvelope::SegmentCount() const
{
    CritSecLock guard(&lock);
    return static_cast<int>(segments.size());
}

MP_ENVELOPE_SEGMENT ParamEnvelope::SegmentAt(int index) const
{
    CritSecLock guard(&lock);
    if (index < 0 || index >= static_cast<int>(segments.size())) return MP_ENVELOPE_SEGMENT{};
    return segments[index];
}

// Fills `ends` with the ends of the stored segments in ascending order; it has
// room for them already, so nothing is allocated.
void ParamEnvelope::SortEnds(std::vector<REFERENCE_TIME>& ends) const
{
    ends.clear();
    for (const MP_ENVELOPE_SEGMENT& segment : segments) ends.push_back(segment.rtEnd);
    if (!std::is_sorted(ends.begin(), ends.end())) std::sort(ends.begin(), ends.end());
}

CRITICAL_SECTION* ParamEnvelope::Lock() const { return &lock; }

}  // namespace corvane
