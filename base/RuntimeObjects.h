// Reaching the platform's DirectShow runtime objects: the memory allocator, the seeking
// pass-through and the filter mapper.
#pragma once

#include "base/FilterRegistration.h"
#include "platform/dshow.h"

namespace corvane {

// The Win32 "file not found" error as an HRESULT: what a mapper answers when there
// is no registration to remove, which counts as success.
constexpr HRESULT FileNotFoundResult = static_cast<HRESULT>(0x80070002u);

// Creates the platform's standard memory allocator (in process, not aggregated) and
// writes its IMemAllocator; returns the creation result. Control thread.
HRESULT NewMemoryAllocator(IMemAllocator** allocator);

// Creates the platform's seeking pass-through aggregated with outer, initialises it
// with (renderer, pin) and writes its non-delegating IUnknown into *object (null is
// written first); returns the first failure. Control thread.
HRESULT CreateSeekingPassThrough(IUnknown* outer, BOOL renderer, IPin* pin, IUnknown** object);

// Writes (registering) or removes a filter description through mapper: UnregisterFilter
// first, then RegisterFilter, RegisterPin and RegisterPinType in order, stopping at the
// first failure. S_FALSE without a description; FileNotFoundResult counts as S_OK.
HRESULT RegisterFilterWithMapper(const FilterRegistration* description, IFilterMapper* mapper, BOOL registering);

}  // namespace corvane
