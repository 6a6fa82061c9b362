// The generic DirectShow filter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup.
#pragma once

#include "base/FilterRegistration.h"
#include "base/ComObjectBase.h"
#include "platform/dshow.h"
#include "platform/sync.h"

#include <atomic>
#include <string>

namespace corvane {

class PinBase;

// Owns the COM plumbing of a filter: state changes passed on to the connected pins,
// the reference clock, graph membership, pin lookup and enumeration, and mapper
// registration. A derived filter supplies GetClassID, PinCount, PinAt and SetupData.
// The lock is given at construction and not owned; it must be recursive, because
// state changes call pin operations that lock again.
class FilterBase : public ComObjectBase, public IBaseFilter, public IAMovieSetup {
public:
    // objectName is not used; outer is the aggregating object or null; classId is
    // held but not reported: the derived filter answers GetClassID itself.
    FilterBase(const WCHAR* objectName, IUnknown* outer, CRITICAL_SECTION* lock, REFCLSID classId);
    ~FilterBase() override;

    // Answers IBaseFilter, IMediaFilter, IPersist and IAMovieSetup, then the object base's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Hook, any thread: the clock's time minus the stream start time; VFW_E_NO_CLOCK
    // without a clock, the clock's failure when its GetTime fails.
    virtual HRESULT CurrentStreamTime(REFERENCE_TIME* time);
    // Hook, any thread, called by the pin enumerator: the version of the set of pins
    // (1 by default); an enumerator that saw another version is out of step.
    virtual LONG PinVersion();
    // Required hook, any thread: how many pins the filter has now.
    virtual int PinCount() = 0;
    // Required hook, any thread: the pin at index (0 .. PinCount() - 1), null for any other index.
    virtual PinBase* PinAt(int index) = 0;
    // Required hook, control thread (IAMovieSetup): the registration description, or null for none.
    virtual const FilterRegistration* SetupData() = 0;

    // IUnknown of every interface: forwarded to the owner.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaFilter. Control thread; Stop, Pause, Run, SetSyncSource and GetSyncSource
    // hold the filter lock for the whole call, GetState takes none.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter. Control thread; FindPin and JoinFilterGraph hold the filter lock,
    // EnumPins and QueryFilterInfo take none.
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** enumerator) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) override;

    // IAMovieSetup. Registration thread: writes or removes SetupData() through the
    // platform's IFilterMapper; S_FALSE when the filter has no description.
    HRESULT STDMETHODCALLTYPE Register() override;
    HRESULT STDMETHODCALLTYPE Unregister() override;

    // For the pins and the derived filter.
    FILTER_STATE State() const { return state.load(); }
    bool IsStopped() const { return State() == State_Stopped; }
    CRITICAL_SECTION* Lock() const { return lock; }
    REFERENCE_TIME StartTime() const { return startTime; }
    // The graph the filter has joined (not counted), or null.
    IFilterGraph* Graph() const { return graph; }
    // The graph's event sink (not counted), or null.
    IMediaEventSink* EventSink() const { return eventSink; }
    IBaseFilter* BaseFilter() { return this; }

private:
    HRESULT CallMapper(bool registering);

    std::atomic<FILTER_STATE> state;
    IReferenceClock* clock;
    REFERENCE_TIME startTime;
    CLSID classId;
    CRITICAL_SECTION* lock;
    std::basic_string<WCHAR> name;
    IFilterGraph* graph;
    IMediaEventSink* eventSink;
    LONG pinVersion;
    // Guards name and graph between JoinFilterGraph and QueryFilterInfo, which the
    // filter lock does not cover; held only while copying them.
    CRITICAL_SECTION infoLock;
};

}  // namespace corvane
