// A filter graph for tests: IFilterGraph (recording Reconnect) and, optionally, IMediaEventSink.
#pragma once

#include "platform/dshow.h"

#include <vector>

namespace corvane {

// Lives on the test's stack: AddRef and Release only count (from 0), with interlocked
// operations, since a graph is reached from several threads.
class FakeFilterGraph : public IFilterGraph, public IMediaEventSink {
public:
    explicit FakeFilterGraph(bool answersEventSink = true) : answersEventSink(answersEventSink) {}
    virtual ~FakeFilterGraph() = default;

    LONG References() const { return references; }
    IMediaEventSink* Sink() { return this; }

    bool answersEventSink;
    HRESULT reconnectResult = S_OK;
    std::vector<IPin*> reconnected;
    std::vector<LONG> events;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* pFilter) override;
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    HRESULT STDMETHODCALLTYPE Reconnect(IPin* ppin) override;
    HRESULT STDMETHODCALLTYPE Disconnect(IPin* ppin) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;

    HRESULT STDMETHODCALLTYPE Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

private:
    LONG volatile references = 0;
};

}  // namespace corvane
