// A filter graph for tests.
#include "support/FakeFilterGraph.h"

#include "platform/sync.h"

namespace corvane {

HRESULT STDMETHODCALLTYPE FakeFilterGraph::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // With two bases, static_cast picks the IFilterGraph subobject, so IUnknown and IFilterGraph
    // share one pointer. IMediaEventSink is offered only when `answersEventSink` is set, which
    // lets a test model a graph that has no event sink.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IFilterGraph)) *ppv = static_cast<IFilterGraph*>(this);
    else if (answersEventSink && IsEqualGUID(riid, IID_IMediaEventSink)) *ppv = static_cast<IMediaEventSink*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The interlocked operations keep the count exact when streaming threads and the test thread add
// and release references at the same time.
ULONG STDMETHODCALLTYPE FakeFilterGraph::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references)); }

ULONG STDMETHODCALLTYPE FakeFilterGraph::Release() { return static_cast<ULONG>(InterlockedDecrement(&references)); }

// Every method the tests do not script returns E_NOTIMPL and records nothing.
HRESULT STDMETHODCALLTYPE FakeFilterGraph::AddFilter(IBaseFilter*, LPCWSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterGraph::RemoveFilter(IBaseFilter*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterGraph::EnumFilters(IEnumFilters**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterGraph::FindFilterByName(LPCWSTR, IBaseFilter**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterGraph::ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) { return E_NOTIMPL; }

// Each pin is recorded in call order, a null pin included. The scripted result is returned, and no
// pin is actually reconnected.
HRESULT STDMETHODCALLTYPE FakeFilterGraph::Reconnect(IPin* ppin)
{
    reconnected.push_back(ppin);
    return reconnectResult;
}

HRESULT STDMETHODCALLTYPE FakeFilterGraph::Disconnect(IPin*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeFilterGraph::SetDefaultSyncSource() { return E_NOTIMPL; }

// Only the event code is kept; both parameters are dropped.
HRESULT STDMETHODCALLTYPE FakeFilterGraph::Notify(LONG EventCode, LONG_PTR, LONG_PTR)
{
    events.push_back(EventCode);
    return S_OK;
}

}  // namespace corvane
