// Native declarations of the DirectShow records, interfaces, identifiers and
// result codes the product uses, with the published names, layouts and vtable order.
#pragma once

#include <cstdint>

#include "posix/com.h"
#include "posix/dispatch.h"
#include "posix/stream.h"

// Stream and clock times in 100-nanosecond units, so one second is 10,000,000.
typedef LONGLONG REFERENCE_TIME;
// The same kind of time in seconds as a double, as IMediaPosition passes it.
typedef double REFTIME;
// Pointer-sized integers, 4 bytes on 32-bit builds and 8 on 64-bit ones, so they can carry a
// pointer or handle unchanged.
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t DWORD_PTR;
// Event and semaphore handles for the IReferenceClock advise calls travel as such integers rather
// than as pointers.
typedef DWORD_PTR HEVENT;
typedef DWORD_PTR HSEMAPHORE;

// ---- Wave formats -------------------------------------------------------

constexpr WORD WAVE_FORMAT_PCM = 1;
// Values for WAVEFORMATEX::wFormatTag; the two audio subtypes below carry the matching value in
// Data1.
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Packed like the published record: 18 bytes, no padding after cbSize.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    // For PCM, nBlockAlign is nChannels * wBitsPerSample / 8 and nAvgBytesPerSec is nSamplesPerSec
    // * nBlockAlign: stereo 16-bit at 44100 Hz gives 4 and 176400.
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts extra format bytes that follow this 18-byte header in the same block; 0 for plain
    // PCM.
    WORD cbSize;
};
#pragma pack(pop)
typedef WAVEFORMATEX* PWAVEFORMATEX;
typedef WAVEFORMATEX* LPWAVEFORMATEX;
// Without the packing the DWORD alignment would pad 18 to 20 bytes and shift every format block
// read through this type.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

// ---- Records ------------------------------------------------------------

struct AM_MEDIA_TYPE {
    // Major type, subtype and format type together say what pbFormat holds: with
    // FORMAT_WaveFormatEx it is a WAVEFORMATEX of cbFormat bytes, at least 18.
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};
// On 64-bit the 60 bytes of GUIDs and flags pad to 64 before pUnk, reach 72 after it, cbFormat
// pads to 80 and pbFormat ends at 88; on 32-bit nothing pads and the sum is 72.
static_assert(sizeof(AM_MEDIA_TYPE) == (sizeof(void*) == 8 ? 88 : 72), "AM_MEDIA_TYPE has the published layout");

struct ALLOCATOR_PROPERTIES {
    // cBuffers buffers of cbBuffer bytes each, aligned to cbAlign with cbPrefix bytes reserved
    // before each; four LONGs make the asserted 16 bytes.
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16, "ALLOCATOR_PROPERTIES is 16 bytes");

// Explicit values keep the enumerators identical to what other components pass across these
// interfaces.
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

struct IBaseFilter;
struct IFilterGraph;

struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    // A fixed 128 WCHARs, 256 bytes, inside the record itself.
    WCHAR achName[128];
};
// On 64-bit the 8-byte pointer, 4-byte enum and 256 name bytes make 268, rounded up to 272 for
// pointer alignment; on 32-bit 4 + 4 + 256 = 264.
static_assert(sizeof(PIN_INFO) == (sizeof(void*) == 8 ? 272 : 264), "PIN_INFO has the published layout");

struct FILTER_INFO {
    WCHAR achName[128];
    // The 256 name bytes are already a multiple of the pointer size, so pGraph follows without
    // padding.
    IFilterGraph* pGraph;
};
static_assert(sizeof(FILTER_INFO) == 256 + sizeof(void*), "FILTER_INFO has the published layout");

enum QualityMessageType { Famine = 0, Flood = 1 };
struct Quality {
    QualityMessageType Type;
    LONG Proportion;
    // Type and Proportion fill the first 8 bytes, so Late sits at offset 8 with no padding and the
    // record comes to 24 bytes.
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};
static_assert(sizeof(Quality) == 24, "Quality is 24 bytes");

// Counted array of identifiers handed out by ISpecifyPropertyPages (task memory).
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

// Filter registration records.
struct REGPINTYPES {
    // Points at the major and minor type identifiers rather than holding copies of them.
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};

// One pin in a version-1 REGFILTER2; its BOOL fields say what REGFILTERPINS2 packs into
// REG_PINFLAG bits.
struct REGFILTERPINS {
    LPWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
};

struct REGPINMEDIUM {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
};

// Bits for REGFILTERPINS2::dwFlags; an output pin that may be absent or repeated is 0x8 | 0x1 |
// 0x4 = 0xD.
enum { REG_PINFLAG_B_ZERO = 0x1, REG_PINFLAG_B_RENDERER = 0x2, REG_PINFLAG_B_MANY = 0x4, REG_PINFLAG_B_OUTPUT = 0x8 };

struct REGFILTERPINS2 {
    DWORD dwFlags;
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const REGPINMEDIUM* lpMedium;
    const CLSID* clsPinCategory;
};

// dwVersion 1 uses cPins/rgPins, version 2 cPins2/rgPins2.
struct REGFILTER2 {
    DWORD dwVersion;
    DWORD dwMerit;
    // Both views share storage, so cPins and cPins2 are one count and rgPins and rgPins2 one
    // pointer; only dwVersion tells how to read the array.
    union {
        struct {
            ULONG cPins;
            const REGFILTERPINS* rgPins;
        };
        struct {
            ULONG cPins2;
            const REGFILTERPINS2* rgPins2;
        };
    };
};

// Larger merit ranks higher when filters are matched, so MERIT_HW_COMPRESSOR (0x100050) sorts just
// above MERIT_SW_COMPRESSOR and both below MERIT_DO_NOT_USE.
enum {
    MERIT_PREFERRED = 0x800000,
    MERIT_NORMAL = 0x600000,
    MERIT_UNLIKELY = 0x400000,
    MERIT_DO_NOT_USE = 0x200000,
    MERIT_SW_COMPRESSOR = 0x100000,
    MERIT_HW_COMPRESSOR = 0x100050
};

// IMemAllocator::GetBuffer flags.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// The bits combine in dwFlags; AM_GBF_NOWAIT makes GetBuffer fail instead of waiting when no
// buffer is free.
constexpr DWORD AM_GBF_NOWAIT = 4;
constexpr DWORD AM_GBF_NODDSURFACELOCK = 8;

// IMediaSeeking capabilities and positioning flags.
enum AM_SEEKING_SEEKING_CAPABILITIES {
    // Capability bits OR together, e.g. absolute seeking plus duration is 0x1 | 0x20 = 0x21.
    AM_SEEKING_CanSeekAbsolute = 0x1,
    AM_SEEKING_CanSeekForwards = 0x2,
    AM_SEEKING_CanSeekBackwards = 0x4,
    AM_SEEKING_CanGetCurrentPos = 0x8,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
    AM_SEEKING_CanPlayBackwards = 0x40,
    AM_SEEKING_CanDoSegments = 0x80,
    AM_SEEKING_Source = 0x100
};
enum AM_SEEKING_SEEKING_FLAGS {
    // The low two bits hold one of four positioning modes, read through
    // AM_SEEKING_PositioningBitsMask; the higher values are independent flags.
    AM_SEEKING_NoPositioning = 0x0,
    AM_SEEKING_AbsolutePositioning = 0x1,
    AM_SEEKING_RelativePositioning = 0x2,
    AM_SEEKING_IncrementalPositioning = 0x3,
    AM_SEEKING_PositioningBitsMask = 0x3,
    AM_SEEKING_SeekToKeyFrame = 0x4,
    // ReturnTime asks SetPositions to write the reached time back; 0x1 | 0x8 = 0x9 masks with 0x3
    // to 1, absolute positioning.
    AM_SEEKING_ReturnTime = 0x8,
    AM_SEEKING_Segment = 0x10,
    AM_SEEKING_NoFlush = 0x20
};

// ---- Result codes -------------------------------------------------------

constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// Success codes with bit 31 clear, so SUCCEEDED is true for them even though they report a special
// case.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
// Failure codes; each has bit 31 set, so FAILED is true for it.
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT VFW_E_BUFFER_NOTSET = static_cast<HRESULT>(0x8004020Cu);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020Du);
constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020Eu);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020Fu);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210u);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212u);
constexpr HRESULT VFW_E_NO_CLOCK = static_cast<HRESULT>(0x80040213u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022Eu);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);
constexpr HRESULT VFW_E_NOT_ALLOWED_TO_SAVE = static_cast<HRESULT>(0x80040232u);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251u);
constexpr HRESULT VFW_E_NO_TIME_FORMAT_SET = static_cast<HRESULT>(0x80040252u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT VFW_E_NO_TRANSPORT = static_cast<HRESULT>(0x80040266u);

// ---- Identifiers --------------------------------------------------------

// Interfaces of the 56A868xx-0AD4-11CE-B03A-0020AF0BA770 family.
#define BRIVO_DSHOW_IID(d1) \
    { \
        d1, 0x0AD4, 0x11CE, { 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } \
    }
// Within this family only Data1 differs; the macro supplies the shared Data2, Data3 and Data4.
constexpr IID IID_IPin = BRIVO_DSHOW_IID(0x56A86891);
constexpr IID IID_IEnumPins = BRIVO_DSHOW_IID(0x56A86892);
constexpr IID IID_IEnumFilters = BRIVO_DSHOW_IID(0x56A86893);
constexpr IID IID_IBaseFilter = BRIVO_DSHOW_IID(0x56A86895);
constexpr IID IID_IReferenceClock = BRIVO_DSHOW_IID(0x56A86897);
constexpr IID IID_IMediaFilter = BRIVO_DSHOW_IID(0x56A86899);
constexpr IID IID_IMediaSample = BRIVO_DSHOW_IID(0x56A8689A);
constexpr IID IID_IMemAllocator = BRIVO_DSHOW_IID(0x56A8689C);
constexpr IID IID_IMemInputPin = BRIVO_DSHOW_IID(0x56A8689D);
constexpr IID IID_IFilterGraph = BRIVO_DSHOW_IID(0x56A8689F);
constexpr IID IID_IMediaEventSink = BRIVO_DSHOW_IID(0x56A868A2);
constexpr IID IID_IFilterMapper = BRIVO_DSHOW_IID(0x56A868A3);
constexpr IID IID_IQualityControl = BRIVO_DSHOW_IID(0x56A868A5);
constexpr IID IID_IMediaPosition = BRIVO_DSHOW_IID(0x56A868B2);
#undef BRIVO_DSHOW_IID

constexpr IID IID_IEnumMediaTypes = {0x89C31040, 0x846B, 0x11CE, {0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr IID IID_IAMovieSetup = {0xA3D8CEC0, 0x7E5A, 0x11CF, {0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x20}};
constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
constexpr IID IID_ISeekingPassThru = {0x36B73883, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
constexpr IID IID_IFilterMapper2 = {0xB79BB0B0, 0x33C1, 0x11D1, {0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
constexpr IID IID_ISpecifyPropertyPages = {
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

constexpr CLSID CLSID_MemoryAllocator = {0x1E651CC0, 0xB199, 0x11D0, {0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45}};
constexpr CLSID CLSID_SeekingPassThru = {0x060AF76C, 0x68DD, 0x11D0, {0x8F, 0xC1, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
constexpr CLSID CLSID_FilterMapper = {0xE436EBB2, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr CLSID CLSID_FilterMapper2 = {0xCDA42200, 0xBD88, 0x11D0, {0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// The category under which the filter mappers keep DirectShow filters.
constexpr CLSID CLSID_LegacyAmFilterCategory = {
    0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// Spelled out in full although it belongs to the family above, because the macro has been
// undefined by this point.
constexpr IID IID_IEnumRegFilters = {0x56A868A4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The two subtypes below share Data2 to Data4 with this major type and differ from each other only
// in Data1.
constexpr GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Format type saying pbFormat holds a WAVEFORMATEX.
constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID TIME_FORMAT_NONE = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Positions expressed in REFERENCE_TIME units.
constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// ---- Interfaces ---------------------------------------------------------

struct IPin;
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IMemAllocator;
struct IMediaSample;
struct IReferenceClock;
// Only passed through by the filter mappers' enumeration methods.
struct IMoniker;
struct IEnumMoniker;
struct IEnumRegFilters;

// The four methods, in their published order, of every enumerator interface: Next
// hands out up to `count` items (each with a reference or in task memory, as the
// interface says), Skip passes items over, Reset starts again, Clone copies the
// enumerator at its position.
template <class Self, class Item>
struct EnumeratorOf : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // Clone hands back a new enumerator typed as Self, so each derived enumerator interface gets
    // its own pointer type out.
    virtual HRESULT STDMETHODCALLTYPE Clone(Self** enumerator) = 0;

protected:
    ~EnumeratorOf() = default;
};

// One filter as IFilterMapper::EnumMatchingFilters lists it; each record is one task
// memory block that also holds the name.
struct REGFILTER {
    CLSID Clsid;
    LPWSTR Name;
};

// Item is REGFILTER*, so Next writes pointers and the caller frees each fetched one with
// CoTaskMemFree.
struct IEnumRegFilters : EnumeratorOf<IEnumRegFilters, REGFILTER*> {
protected:
    ~IEnumRegFilters() = default;
};

// The slot order must stay as written after the three IUnknown slots, because components call
// through the vtable by position.
struct IPin : IUnknown {
    // Called on the output pin, which offers a type to the other pin's ReceiveConnection; a null
    // or partial pmt leaves the choice to the pins.
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    // Gives back an AddRef'd pointer, or VFW_E_NOT_CONNECTED when the pin is unconnected.
    virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    // pInfo->pFilter comes back with a reference the caller releases.
    virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* Id) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** apPin, ULONG* nPin) = 0;
    // EndOfStream, BeginFlush and EndFlush are delivered downstream through input pins.
    virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
    // Start and stop of the segment the following samples belong to, with dRate as playback rate.
    virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;

protected:
    ~IPin() = default;
};

// Next hands out AddRef'd pins that the caller releases.
struct IEnumPins : EnumeratorOf<IEnumPins, IPin*> {
protected:
    ~IEnumPins() = default;
};

// Each fetched media type is allocated in task memory for the caller to free.
struct IEnumMediaTypes : EnumeratorOf<IEnumMediaTypes, AM_MEDIA_TYPE*> {
protected:
    ~IEnumMediaTypes() = default;
};

struct IReferenceClock : IUnknown {
    // Current clock time in REFERENCE_TIME units.
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) = 0;
    // Signals hEvent once at baseTime + streamTime; the cookie written out is what Unadvise takes.
    virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                                                 DWORD_PTR* pdwAdviseCookie) = 0;
    // Releases hSemaphore at startTime and then every periodTime until Unadvise is called with the
    // cookie.
    virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                                     HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) = 0;

protected:
    ~IReferenceClock() = default;
};

// Derives from IPersist, so its six methods follow IPersist's slots.
struct IMediaFilter : IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) = 0;
    // Can return VFW_S_STATE_INTERMEDIATE when a transition has not finished within
    // dwMilliSecsTimeout.
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    // A null clock lets the filter run without a reference clock.
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* pClock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** pClock) = 0;

protected:
    ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin** ppPin) = 0;
    // pInfo->pGraph comes back AddRef'd when the filter is in a graph and null otherwise.
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* pInfo) = 0;
    // A null pGraph tells the filter it has left the graph.
    virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* pVendorInfo) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IEnumFilters : EnumeratorOf<IEnumFilters, IBaseFilter*> {
protected:
    ~IEnumFilters() = default;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    // Connects the two pins with no filters inserted between them; pmt may be null.
    virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;

protected:
    ~IFilterGraph() = default;
};

struct IMediaEventSink : IUnknown {
    // Reports an event code and two pointer-sized parameters to the graph.
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;

protected:
    ~IMediaEventSink() = default;
};

struct IMediaSample : IUnknown {
    // GetPointer exposes a buffer of GetSize bytes, of which GetActualDataLength bytes hold data.
    virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) = 0;
    virtual LONG STDMETHODCALLTYPE GetSize() = 0;
    // Returns VFW_S_NO_STOP_TIME when only a start time was set and VFW_E_SAMPLE_TIME_NOT_SET when
    // none was.
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    // The Is methods answer S_OK for true and S_FALSE for false.
    virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
    // Returns S_FALSE and writes null when the type has not changed since the previous sample.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;

protected:
    ~IMediaSample() = default;
};

struct IMemAllocator : IUnknown {
    // pActual receives what the allocator settled on, which can differ from pRequest; once
    // committed this gives VFW_E_ALREADY_COMMITTED.
    virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    // GetBuffer works only between Commit and Decommit; before Commit it gives
    // VFW_E_NOT_COMMITTED.
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    // The time pointers may be null; dwFlags takes AM_GBF_ bits.
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                                REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) = 0;

protected:
    ~IMemAllocator() = default;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) = 0;
    // The output pin tells the input pin which allocator was chosen; bReadOnly says whether
    // samples may be changed in place.
    virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) = 0;
    // nSamplesProcessed reports how many of the nSamples were taken.
    virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                                      LONG* nSamplesProcessed) = 0;
    // Answers S_OK when Receive might block and S_FALSE when it never does.
    virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;

protected:
    ~IMemInputPin() = default;
};

struct IQualityControl : IUnknown {
    // Quality travels by value, all 24 bytes of it.
    virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* piqc) = 0;

protected:
    ~IQualityControl() = default;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Register() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;

protected:
    ~IAMovieSetup() = default;
};

struct IMediaSeeking : IUnknown {
    // Writes AM_SEEKING_ capability bits ORed together.
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* pCapabilities) = 0;
    // In and out: clears the bits in pCapabilities that are not supported.
    virtual HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* pCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* pDuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* pStop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* pCurrent) = 0;
    // Null format pointers stand for the current time format.
    virtual HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                        const GUID* pSourceFormat) = 0;
    // Each flag word holds a positioning mode in its low two bits plus flags;
    // AM_SEEKING_NoPositioning leaves that position unchanged.
    virtual HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                                   DWORD dwStopFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(double dRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(double* pdRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* pllPreroll) = 0;

protected:
    ~IMediaSeeking() = default;
};

struct IMediaPosition : IDispatch {
    // Times here are REFTIME seconds as doubles, where IMediaSeeking uses LONGLONG values in its
    // time format.
    virtual HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* plength) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME* pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Rate(double dRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Rate(double* pdRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekForward(LONG* pCanSeekForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG* pCanSeekBackward) = 0;

protected:
    ~IMediaPosition() = default;
};

struct ISeekingPassThru : IUnknown {
    // pPin is the pin through which the pass-through object forwards seeking calls upstream.
    virtual HRESULT STDMETHODCALLTYPE Init(BOOL bSupportRendering, IPin* pPin) = 0;

protected:
    ~ISeekingPassThru() = default;
};

struct IFilterMapper : IUnknown {
    // CLSIDs go by value in this interface and by reference in IFilterMapper2.
    virtual HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID* MRId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                                                  BOOL bMany, CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                                      CLSID clsSubType) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) = 0;
    // Lists filters with merit at least dwMerit whose pins match the given input and output types,
    // through IEnumRegFilters.
    virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded,
                                                          CLSID clsInMaj, CLSID clsInSub, BOOL bRender,
                                                          BOOL bOututNeeded, CLSID clsOutMaj, CLSID clsOutSub) = 0;

protected:
    ~IFilterMapper() = default;
};

struct IFilterMapper2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                                     LPCWSTR Description) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                                       REFCLSID Filter) = 0;
    // A null pclsidCategory registers under CLSID_LegacyAmFilterCategory; prf2 carries merit and
    // pins.
    virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                                     const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                                     const REGFILTER2* prf2) = 0;
    // The type lists are arrays of major and minor GUID pairs, cInputTypes and cOutputTypes pairs
    // long.
    virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch,
                                                          DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
                                                          const GUID* pInputTypes, const REGPINMEDIUM* pMedIn,
                                                          const CLSID* pPinCategoryIn, BOOL bRender, BOOL bOutputNeeded,
                                                          DWORD cOutputTypes, const GUID* pOutputTypes,
                                                          const REGPINMEDIUM* pMedOut,
                                                          const CLSID* pPinCategoryOut) = 0;

protected:
    ~IFilterMapper2() = default;
};

struct ISpecifyPropertyPages : IUnknown {
    // Fills pPages->pElems in task memory; the caller frees it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};
