// The editor panel's COM object: an OLE property page that the host shows for the
// filter. It binds its controller to the filter it is given and shows the controls
// in a window of its own while the host's frame has it active.
#pragma once

#include "base/ComObjectBase.h"
#include "panel/ISliderCaptureSink.h"
#include "panel/PageWindow.h"
#include "panel/PanelController.h"
#include "platform/proppage.h"
#include "resources/ClassIds.h"

#include <memory>
#include <vector>

namespace corvane {

// Lives on the host's user-interface thread: the host's frame calls IPropertyPage
// there, and the window's messages and timer ticks arrive there. Only the reference
// counts may change from other threads (interlocked).
class CBrivoPropPage : public ComObjectBase, public IPropertyPage2, public ISliderCaptureSink {
public:
    CBrivoPropPage();
    ~CBrivoPropPage() override;

    // IUnknown of the page's interfaces: forwarded to the owner.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Answers IPropertyPage and IPropertyPage2 beside the base's IUnknown.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage, called by the host's property frame.
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* pPageSite) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    HRESULT STDMETHODCALLTYPE Show(UINT nCmdShow) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT pRect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR pszHelpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* pMsg) override;
    // IPropertyPage2: the page has no property to focus on.
    HRESULT STDMETHODCALLTYPE EditProperty(DISPID dispID) override;

    // ISliderCaptureSink, called by the page's sliders before they react to the mouse.
    void OnSliderPressed(int controlId, UINT keyFlags, int x, int y) override;
    void OnSliderReleased(int controlId, UINT keyFlags, int x, int y) override;

    // For the page's window: the behaviour it routes the user's actions to.
    PanelController& Controller() { return controller; }
    // For the page's window: the user changed something; the frame is told once,
    // when the page turns from clean to changed.
    void SetModifiedFlag();
    // The window while the page is active, else null.
    PageWindow* Window() const { return window.get(); }

private:
    void ReleaseObjects();

    PanelController controller;
    std::unique_ptr<PageWindow> window;  // declared after the controller: destroyed first
    IPropertyPageSite* site = nullptr;
    std::vector<IUnknown*> objects;
    bool modified = false;
};

// The class factory's creation function: a new page's non-delegating IUnknown, or
// null when it cannot be allocated. The page is never aggregated (outer is unused)
// and result is not written. Any thread.
IUnknown* CreateBrivoPropPage(IUnknown* outer, HRESULT* result);

}  // namespace corvane
