// Class ids of the system's own filters that graph tests put into their graphs;
// the SDK headers declare neither.
#pragma once

#include "platform/com.h"

namespace corvane {

constexpr CLSID CLSID_SampleGrabberFilter = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID CLSID_NullRendererFilter = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

}  // namespace corvane
