// The generic DirectShow pin: IPin and IQualityControl, with the connection handshake.
#pragma once

#include "base/MediaTypeRecord.h"
#include "base/ComObjectBase.h"
#include "platform/dshow.h"
#include "platform/sync.h"

#include <string>

namespace corvane {

class FilterBase;

// A pin lives and dies with its filter: it has no reference count of its own, its
// AddRef and Release are the filter's. It shares the filter's lock (recursive,
// because connection steps call hooks that lock again). Connections are made and
// broken only while the filter is stopped.
class PinBase : public ComObjectBase, public IPin, public IQualityControl {
public:
    // objectName is not used; result is not written here (derived pins report their
    // own construction failures through it) except when the name cannot be copied.
    PinBase(const WCHAR* objectName, FilterBase* filter, CRITICAL_SECTION* lock, HRESULT* result, const WCHAR* name,
            PIN_DIRECTION direction);
    ~PinBase() override;

    // Answers IPin and IQualityControl, then the object base's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The owning filter's count, through its IBaseFilter.
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // Hook, any thread, called by the media-type enumerator: the version of the
    // proposed types (1 by default); an enumerator that saw another one is out of step.
    virtual LONG TypeVersion();
    // Hook, control thread, filter lock held: the filter leaves the stopped state. Default S_OK.
    virtual HRESULT Activate();
    // Hook, control thread, filter lock held: the filter stops. Given by InputPinBase and OutputPinBase.
    virtual HRESULT Deactivate() = 0;
    // Hook, control thread, filter lock held: the filter starts running from start. Default S_OK.
    virtual HRESULT RunFrom(REFERENCE_TIME start);
    // Required hook, control thread (connection, QueryAccept): S_OK accepts the type, any other result refuses it.
    virtual HRESULT CheckType(const AM_MEDIA_TYPE* type) = 0;
    // Hook, control thread, lock held: records the connection type. Default: Assign it; S_OK.
    virtual HRESULT SetType(const AM_MEDIA_TYPE* type);
    // Hook, control thread, lock held: may this pin connect to pin? Default: refuses
    // the same direction with VFW_E_INVALID_DIRECTION.
    virtual HRESULT CheckPeer(IPin* pin);
    // Hook, control thread, lock held: undoes what CheckPeer and CompletePeer set up.
    // Given by InputPinBase and OutputPinBase.
    virtual HRESULT BreakPeer() = 0;
    // Hook, control thread, lock held: finishes a connection whose type is agreed.
    // Given by OutputPinBase; the derived input pin provides its own.
    virtual HRESULT CompletePeer(IPin* pin) = 0;
    // Hook, control thread (media-type enumerator): the pin's own proposed type at
    // position, written into type. Default E_UNEXPECTED: no types of its own.
    virtual HRESULT TypeAt(int position, MediaTypeRecord* type);

    // IUnknown of every interface: forwarded to the owner (the pin itself).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPin. Control thread. Connect, ReceiveConnection, Disconnect and
    // ConnectionMediaType hold the lock; the others take none. EndOfStream,
    // BeginFlush and EndFlush are left to the derived pins.
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivingPin, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connectingPin, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** enumerator) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    // Streaming thread, no lock: records the segment.
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl: SetSink records the sink (not counted) under the lock; Notify
    // is left to InputPinBase and OutputPinBase.
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

    // For the filter, the enumerators and the derived pins.
    IPin* PinInterface() { return this; }
    const std::basic_string<WCHAR>& Name() const { return name; }
    PIN_DIRECTION Direction() const { return direction; }
    bool IsConnected() const { return connectedPin != nullptr; }
    // The other end of the connection (not counted for the caller), or null.
    IPin* ConnectedPin() const { return connectedPin; }
    const MediaTypeRecord& ConnectionType() const { return connectionType; }
    FilterBase* Filter() const { return filter; }
    CRITICAL_SECTION* Lock() const { return lock; }
    IQualityControl* QualitySink() const { return qualitySink; }
    REFERENCE_TIME SegmentStart() const { return segmentStart; }
    REFERENCE_TIME SegmentStop() const { return segmentStop; }
    double SegmentRate() const { return segmentRate; }

protected:
    // The steps of Connect, each with the lock held.
    HRESULT NegotiateType(IPin* receivingPin, const AM_MEDIA_TYPE* type);
    HRESULT TryTypeList(IPin* receivingPin, const AM_MEDIA_TYPE* partialType, IEnumMediaTypes* types);
    HRESULT TryConnection(IPin* receivingPin, const AM_MEDIA_TYPE* type);
    // The half of a connection that both ends make: the peer and the type checked
    // (the peer hooks undone, and a refused type reported as a refusal, when either
    // fails), then both recorded as the connection's.
    HRESULT TakePeer(IPin* peer, const AM_MEDIA_TYPE* type);
    // Releases and clears the connected pin.
    void ForgetConnectedPin();

private:
    std::basic_string<WCHAR> name;
    IPin* connectedPin;
    PIN_DIRECTION direction;
    CRITICAL_SECTION* lock;
    FilterBase* filter;
    IQualityControl* qualitySink;
    LONG typeVersion;
    MediaTypeRecord connectionType;
    REFERENCE_TIME segmentStart;
    REFERENCE_TIME segmentStop;
    double segmentRate;
};

}  // namespace corvane
