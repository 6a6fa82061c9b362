// The table of the classes the native runtime makes itself.
#include "posix/BuiltinClasses.h"

#include "posix/FilterMapper.h"
#include "posix/FilterMapper2.h"
#include "posix/MemAllocator.h"
#include "posix/SeekingPassThru.h"
#include "posix/dshow.h"

namespace {

// One row per class: its identifier and the function that makes an object of it.
struct BuiltinClass {
    const CLSID* clsid;
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
};

const BuiltinClass builtinClasses[] = {
    {&CLSID_MemoryAllocator, &MemAllocator::Create},
    {&CLSID_SeekingPassThru, &SeekingPassThru::Create},
    {&CLSID_FilterMapper2, &FilterMapper2::Create},
    {&CLSID_FilterMapper, &FilterMapper::Create},
};

}  // namespace

HRESULT CreateBuiltinObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    for (const BuiltinClass& row : builtinClasses)
        if (IsEqualGUID(*row.clsid, clsid)) return row.create(outer, iid, out);
    return REGDB_E_CLASSNOTREG;
}
