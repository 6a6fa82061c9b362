// Finding a filter's pins the way a graph does: through EnumPins.
#include "support/FilterPins.h"

namespace corvane {

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION its = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&its)) && its == direction) found = pin;
        else pin->Release();
    }
    pins->Release();
    return found;
}

}  // namespace corvane
