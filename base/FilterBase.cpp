// The generic DirectShow filter: state changes, clock, graph membership, pin lookup and registration.
#include "base/FilterBase.h"

#include "base/PinBase.h"
#include "base/PinEnumerator.h"
#include "base/RuntimeObjects.h"

#include <new>

namespace corvane {

namespace {

// Copies text into a fixed name field of 128 characters: at most 127 and the terminator.
void CopyName(WCHAR (&field)[128], const std::basic_string<WCHAR>& text)
{
    // Clamps to 127 so the terminator always fits: a 200-character name keeps its first 127
    // characters and field[127] becomes 0, while an empty name writes only field[0] = 0.
    const std::size_t length = text.size() < 127 ? text.size() : 127;
    for (std::size_t i = 0; i < length; ++i) field[i] = text[i];
    field[length] = 0;
}

}  // namespace

// The filter starts stopped, with no clock, no graph and a start time of 0. classId is copied, but
// lock is only borrowed and must outlive the filter.
FilterBase::FilterBase(const WCHAR* objectName, IUnknown* outer, CRITICAL_SECTION* lock, REFCLSID classId)
    : ComObjectBase(objectName, outer),
      state(State_Stopped),
      clock(nullptr),
      startTime(0),
      classId(classId),
      lock(lock),
      graph(nullptr),
      eventSink(nullptr),
      pinVersion(1)
{
    InitializeCriticalSection(&infoLock);
}

FilterBase::~FilterBase()
{
    // Drops the reference that SetSyncSource took on the current clock.
    if (clock != nullptr) clock->Release();
    DeleteCriticalSection(&infoLock);
}

HRESULT STDMETHODCALLTYPE FilterBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one IBaseFilter
    // pointer answers all three.
    if (IsEqualGUID(riid, IID_IBaseFilter) || IsEqualGUID(riid, IID_IMediaFilter) || IsEqualGUID(riid, IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualGUID(riid, IID_IAMovieSetup)) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return ComObjectBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE FilterBase::QueryInterface(REFIID riid, void** ppv)
{
    // Every interface shares the owner's identity and reference count, so an aggregated filter
    // answers and counts as its outer object.
    return Owner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE FilterBase::AddRef() { return Owner()->AddRef(); }

ULONG STDMETHODCALLTYPE FilterBase::Release() { return Owner()->Release(); }

HRESULT FilterBase::CurrentStreamTime(REFERENCE_TIME* time)
{
    if (time == nullptr) return E_POINTER;
    // The lock keeps SetSyncSource from releasing the clock during GetTime. Example: a clock time
    // of 5,000,000 with a start time of 2,000,000 gives a stream time of 3,000,000.
    CritSecLock hold(lock);
    if (clock == nullptr) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    const HRESULT hr = clock->GetTime(&now);
    if (FAILED(hr)) return hr;
    *time = now - startTime;
    return S_OK;
}

LONG FilterBase::PinVersion() { return pinVersion; }

HRESULT STDMETHODCALLTYPE FilterBase::Stop()
{
    CritSecLock hold(lock);
    HRESULT firstFailure = S_OK;
    // A filter that is already stopped deactivates nothing. The state becomes stopped either way,
    // and the first failure, not the last, is returned.
    if (State() != State_Stopped) {
        // Every connected pin is deactivated even after one has failed.
        for (int i = 0; i < PinCount(); ++i) {
            PinBase* pin = PinAt(i);
            if (pin == nullptr || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Deactivate();
            if (FAILED(hr) && SUCCEEDED(firstFailure)) firstFailure = hr;
        }
    }
    state = State_Stopped;
    return firstFailure;
}

HRESULT STDMETHODCALLTYPE FilterBase::Pause()
{
    CritSecLock hold(lock);
    // Only a stopped filter activates its pins; from running, Pause just records the paused state.
    if (State() == State_Stopped) {
        // The first failure leaves the filter stopped; pins activated before it stay so.
        for (int i = 0; i < PinCount(); ++i) {
            PinBase* pin = PinAt(i);
            if (pin == nullptr || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Activate();
            if (FAILED(hr)) return hr;
        }
    }
    state = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::Run(REFERENCE_TIME start)
{
    CritSecLock hold(lock);
    // Stored first, so the pins that the Pause below activates, and each RunFrom, can read it
    // through StartTime.
    startTime = start;
    if (State() == State_Stopped) {
        // Through the interface, so that a derived filter's Pause runs too.
        const HRESULT hr = static_cast<IBaseFilter*>(this)->Pause();
        if (FAILED(hr)) return hr;
    }
    // A paused filter, or one just paused above, tells each connected pin the start time; a filter
    // already running skips the pins.
    if (State() != State_Running) {
        for (int i = 0; i < PinCount(); ++i) {
            PinBase* pin = PinAt(i);
            if (pin == nullptr || !pin->IsConnected()) continue;
            const HRESULT hr = pin->RunFrom(start);
            if (FAILED(hr)) return hr;
        }
    }
    state = State_Running;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::GetState(DWORD /*timeout*/, FILTER_STATE* current)
{
    // The timeout is ignored and no lock is taken, because the state is atomic and every
    // transition above completes within its call.
    if (current == nullptr) return E_POINTER;
    *current = State();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::SetSyncSource(IReferenceClock* newClock)
{
    CritSecLock hold(lock);
    // The new clock is counted before the old one is released, so passing the current clock again
    // cannot free it in between; null removes the clock.
    if (newClock != nullptr) newClock->AddRef();
    if (clock != nullptr) clock->Release();
    clock = newClock;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::GetSyncSource(IReferenceClock** current)
{
    if (current == nullptr) return E_POINTER;
    CritSecLock hold(lock);
    *current = clock;
    if (clock != nullptr) clock->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::EnumPins(IEnumPins** enumerator)
{
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = new (std::nothrow) PinEnumerator(this);
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE FilterBase::FindPin(LPCWSTR id, IPin** pin)
{
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    if (id == nullptr) return E_POINTER;
    CritSecLock hold(lock);
    for (int i = 0; i < PinCount(); ++i) {
        PinBase* candidate = PinAt(i);
        // The first pin whose name equals id wins, and the caller gets its own reference to that
        // pin's interface.
        if (candidate == nullptr || candidate->Name() != id) continue;
        *pin = candidate->PinInterface();
        (*pin)->AddRef();
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE FilterBase::QueryFilterInfo(FILTER_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    // Only infoLock is held, so this never waits on the filter lock; the caller must release the
    // pGraph reference added here.
    CritSecLock hold(&infoLock);
    CopyName(info->achName, name);
    info->pGraph = graph;
    if (graph != nullptr) graph->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::JoinFilterGraph(IFilterGraph* newGraph, LPCWSTR newName)
{
    CritSecLock hold(lock);
    // The graph owns the filter, so neither the graph nor its event sink is counted.
    IMediaEventSink* sink = nullptr;
    // The sink's reference is given back at once, so it is held uncounted like the graph. A graph
    // without IMediaEventSink, or null on leaving, leaves the sink null.
    if (newGraph != nullptr) {
        void* answer = nullptr;
        if (SUCCEEDED(newGraph->QueryInterface(IID_IMediaEventSink, &answer)) && answer != nullptr) {
            sink = static_cast<IMediaEventSink*>(answer);
            sink->Release();
        }
    }
    // Taken inside the filter lock, so QueryFilterInfo sees name, graph and sink change together.
    CritSecLock holdInfo(&infoLock);
    graph = newGraph;
    eventSink = sink;
    name.clear();
    name.shrink_to_fit();
    if (newName != nullptr) {
        try {
            name = newName;
        } catch (const std::bad_alloc&) {
            name.clear();  // the filter stays without a name
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterBase::QueryVendorInfo(LPWSTR* /*vendorInfo*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FilterBase::Register() { return CallMapper(true); }

HRESULT STDMETHODCALLTYPE FilterBase::Unregister() { return CallMapper(false); }

HRESULT FilterBase::CallMapper(bool registering)
{
    const FilterRegistration* description = SetupData();
    // S_FALSE tells the caller there was nothing to write or remove.
    if (description == nullptr) return S_FALSE;

    // COM is uninitialised again only when this call initialised it.
    const HRESULT initialised = CoInitialize(nullptr);
    void* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper, &mapper);
    if (SUCCEEDED(hr)) {
        hr = RegisterFilterWithMapper(description, static_cast<IFilterMapper*>(mapper), registering ? TRUE : FALSE);
        static_cast<IFilterMapper*>(mapper)->Release();
    }
    // Lets COM unload the libraries that the mapper call loaded before COM is uninitialised.
    CoFreeUnusedLibraries();
    if (SUCCEEDED(initialised)) CoUninitialize();
    // FileNotFoundResult is reported as S_OK; any other result is returned as is.
    return hr == FileNotFoundResult ? S_OK : hr;
}

}  // namespace corvane
