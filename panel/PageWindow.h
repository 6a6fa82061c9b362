// The page's window as the property page drives it: created on Activate, destroyed
// on Deactivate. On Windows it is a real dialog with the panel's controls; natively
// it is a headless view. Either way it attaches itself to the page's controller for
// its lifetime and routes the user's actions to it.
#pragma once

#include "platform/proppage.h"

#include <memory>

namespace corvane {

class CBrivoPropPage;

// Every call comes on the host's user-interface thread.
class PageWindow {
public:
    // Creates the window as a child of parent with its top-left corner at rect's; the
    // window keeps the page's own size. Null when the window cannot be created.
    static std::unique_ptr<PageWindow> Create(CBrivoPropPage& page, HWND parent, const RECT& rect);
    // The page's size in pixels, measured from its dialog template, and never smaller
    // than the skin.
    static SIZE PageSize();
    // Copies the page's caption (string 1) with its terminator into buffer; returns
    // its length without the terminator, or 0 when it does not fit or cannot be read.
    static int LoadCaption(WCHAR* buffer, int capacity);

    // Destroys the window (stopping its timer) and detaches it from the controller.
    virtual ~PageWindow() = default;
    // ShowWindow command (SW_SHOW, SW_HIDE, ...).
    virtual void Show(UINT command) = 0;
    // Moves the window's top-left corner to rect's; its size stays the page's own.
    virtual void Move(const RECT& rect) = 0;
    // Lets the dialog handle keyboard navigation; true when it used the message.
    virtual bool TranslateAccelerator(MSG* message) = 0;
};

}  // namespace corvane
