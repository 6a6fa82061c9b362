// The editor panel's COM object and its IPropertyPage life cycle.
#include "panel/CBrivoPropPage.h"

#include <new>

namespace corvane {

CBrivoPropPage::CBrivoPropPage() : ComObjectBase(PLATFORM_WIDE("BrivoPropPage"), nullptr) {}

// Closing the window first stops its timer and detaches it from the controller before anything
// else in the page goes away.
CBrivoPropPage::~CBrivoPropPage()
{
    // A frame that releases the page without deactivating it still gets its window closed.
    window.reset();
    // This releases only the host's objects; the controller's interface references go later, when
    // the controller member is destroyed after this body.
    ReleaseObjects();
    // This covers a frame that never cleared the site with null.
    if (site) site->Release();
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::QueryInterface(REFIID riid, void** ppv)
{
    // Every IUnknown call on the page's interfaces goes through Owner(), so all of them share one
    // identity and one reference count.
    return Owner()->QueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CBrivoPropPage::AddRef() { return Owner()->AddRef(); }

ULONG STDMETHODCALLTYPE CBrivoPropPage::Release() { return Owner()->Release(); }

HRESULT STDMETHODCALLTYPE CBrivoPropPage::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    // Both IIDs get the same IPropertyPage2 pointer, which also serves as an IPropertyPage because
    // IPropertyPage2 derives from it.
    if (IsEqualGUID(riid, IID_IPropertyPage) || IsEqualGUID(riid, IID_IPropertyPage2))
        return GetInterface(static_cast<IPropertyPage2*>(this), ppv);
    return ComObjectBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::SetPageSite(IPropertyPageSite* pPageSite)
{
    // A site is set once and cleared with null before the frame lets the page go.
    if (pPageSite && site) return E_UNEXPECTED;
    // The member is updated before the old site is released, so a Release that reenters the page
    // already sees the new site. For example, SetPageSite(s) then SetPageSite(null) leaves site
    // null with s released once, while SetPageSite(t) with s held returns E_UNEXPECTED and changes
    // no count.
    if (pPageSite) pPageSite->AddRef();
    IPropertyPageSite* previous = site;
    site = pPageSite;
    if (previous) previous->Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL)
{
    // The rectangle gives the window's top-left corner, and bModal is ignored.
    if (!pRect) return E_POINTER;
    // A second Activate without Deactivate fails rather than replacing the open window.
    if (window) return E_UNEXPECTED;
    window = PageWindow::Create(*this, hWndParent, *pRect);
    return window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Deactivate()
{
    if (!window) return E_UNEXPECTED;
    // Destroying the window stops its refresh timer and detaches it from the controller.
    window.reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::GetPageInfo(PROPPAGEINFO* pPageInfo)
{
    if (!pPageInfo) return E_POINTER;
    WCHAR caption[64];
    // LoadCaption returns 0 when the caption is longer than 63 characters or cannot be read.
    int length = PageWindow::LoadCaption(caption, 64);
    if (length <= 0) return E_FAIL;
    // One extra WCHAR holds the terminator, and the loop copies it too. A 10-character caption
    // takes 22 bytes. The frame frees pszTitle with CoTaskMemFree.
    auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR) * (length + 1)));
    if (!title) return E_OUTOFMEMORY;
    for (int i = 0; i <= length; ++i) title[i] = caption[i];
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = title;
    pPageInfo->size = PageWindow::PageSize();
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

void CBrivoPropPage::ReleaseObjects()
{
    std::vector<IUnknown*> held;
    // The list is emptied before any Release runs, so a release that reenters SetObjects finds
    // nothing left to release twice.
    held.swap(objects);
    for (IUnknown* object : held) object->Release();
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::SetObjects(ULONG cObjects, IUnknown** ppUnk)
{
    // A null array is accepted only with a count of zero, which simply unbinds the page.
    if (cObjects && !ppUnk) return E_POINTER;
    // Every pointer is checked before any state changes, so a rejected call leaves the previous
    // objects bound.
    for (ULONG i = 0; i < cObjects; ++i)
        if (!ppUnk[i]) return E_POINTER;
    std::vector<IUnknown*> fresh;
    try {
        // Reserving here means the push_back calls below stay within capacity and cannot throw
        // after the old objects are gone.
        fresh.reserve(cObjects);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Everything held for the previous objects goes before the new ones are taken.
    controller.OnObjectsChanged(nullptr, 0);
    ReleaseObjects();
    for (ULONG i = 0; i < cObjects; ++i) {
        // Each entry gets its own reference, so an object listed twice is AddRef'd twice and later
        // released twice.
        ppUnk[i]->AddRef();
        fresh.push_back(ppUnk[i]);
    }
    objects.swap(fresh);
    // The controller binds to the first object that answers IMediaParams.
    controller.OnObjectsChanged(objects.data(), static_cast<ULONG>(objects.size()));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Show(UINT nCmdShow)
{
    if (!window) return E_UNEXPECTED;
    window->Show(nCmdShow);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Move(LPCRECT pRect)
{
    if (!pRect) return E_POINTER;
    if (!window) return E_UNEXPECTED;
    window->Move(*pRect);
    return S_OK;
}

// Under IPropertyPage, S_OK means dirty and S_FALSE means clean.
HRESULT STDMETHODCALLTYPE CBrivoPropPage::IsPageDirty() { return modified ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Apply()
{
    // Every edit reached the filter when it was made; applying only marks the page clean.
    modified = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBrivoPropPage::TranslateAccelerator(MSG* pMsg)
{
    if (!pMsg) return E_POINTER;
    // S_FALSE is returned both when the page is inactive and when the dialog did not use the
    // message.
    return window && window->TranslateAccelerator(pMsg) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBrivoPropPage::EditProperty(DISPID) { return E_NOTIMPL; }

// Only the control id matters to the controller; the key flags and coordinates are dropped.
void CBrivoPropPage::OnSliderPressed(int controlId, UINT, int, int) { controller.OnSliderPressed(controlId); }

void CBrivoPropPage::OnSliderReleased(int controlId, UINT, int, int) { controller.OnSliderReleased(controlId); }

void CBrivoPropPage::SetModifiedFlag()
{
    // Only the change from clean to changed reaches the frame; later edits stay silent until Apply
    // clears the flag.
    if (modified) return;
    modified = true;
    // Without a site the flag is still set, so IsPageDirty reports S_OK.
    if (site) site->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

IUnknown* CreateBrivoPropPage(IUnknown*, HRESULT*)
{
    // The page is never aggregated, and the result pointer is not written.
    CBrivoPropPage* page = new (std::nothrow) CBrivoPropPage();
    return page ? page->NonDelegatingUnknown() : nullptr;
}

}  // namespace corvane
