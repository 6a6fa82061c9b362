// The COM classes the native runtime makes itself, without a registered server.
#pragma once

#include "posix/com.h"

// Makes an object of a built-in class, aggregated with outer when it is not null,
// and returns its interface iid in *out. REGDB_E_CLASSNOTREG for a class that is
// not built in, CLASS_E_NOAGGREGATION when an aggregated object is asked for
// anything but IUnknown; *out is null on every failure.
// Any thread.
HRESULT CreateBuiltinObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out);
