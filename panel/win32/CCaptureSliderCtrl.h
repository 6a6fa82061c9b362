// A trackbar that reports the left mouse button going down and up to its sink
// before the trackbar itself handles them.
#pragma once

#include "panel/ISliderCaptureSink.h"

#include <windows.h>

namespace corvane {

// Lives on the window's thread. Attach subclasses an existing trackbar; the
// subclass removes itself when the trackbar is destroyed.
class CCaptureSliderCtrl {
public:
    explicit CCaptureSliderCtrl(ISliderCaptureSink* sink) : sink(sink) {}
    CCaptureSliderCtrl(const CCaptureSliderCtrl&) = delete;
    CCaptureSliderCtrl& operator=(const CCaptureSliderCtrl&) = delete;
    ~CCaptureSliderCtrl() { Detach(); }

    // Takes over the trackbar's messages; false when the window cannot be subclassed.
    bool Attach(HWND slider);
    void Detach();

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);

    ISliderCaptureSink* sink;  // not owned
    HWND window = nullptr;
};

}  // namespace corvane
