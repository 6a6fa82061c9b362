// One piece of one media sample as the processor sees it, with its silence flag.
#include "base/SampleWindow.h"

#include "platform/hostext.h"

namespace corvane {

void SampleWindow::Clear()
{
    frameCount = 0;
    byteOffset = 0;
    sample = nullptr;
    silent = 0;
}

void SampleWindow::MarkSilent(BOOL flag)
{
    silent = flag;
    if (sample == nullptr) return;
    ISampleFlags* flags = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_ISampleFlags, reinterpret_cast<void**>(&flags))) && flags != nullptr) {
        flags->SetSilence(flag);
        flags->Release();
    }
}

BYTE* SampleWindow::Data() const
{
    if (sample == nullptr) return nullptr;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || buffer == nullptr) return nullptr;
    return buffer + byteOffset;
}

}  // namespace corvane
