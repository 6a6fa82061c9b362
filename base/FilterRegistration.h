// The record that describes a filter to the filter mapper: identity, name, merit and pins.
#pragma once

#include "platform/dshow.h"

namespace corvane {

// A filter's registration description. The pins use the published REGFILTERPINS
// layout, each with its list of REGPINTYPES; everything points at static data.
struct FilterRegistration {
    const CLSID* classId;
    const WCHAR* name;
    DWORD merit;
    UINT pinCount;
    const REGFILTERPINS* pins;
};

}  // namespace corvane
