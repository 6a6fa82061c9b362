// Property pages: IPropertyPage, IPropertyPage2, IPropertyPageSite and the window
// types their methods pass (HWND, RECT, SIZE, MSG). The real SDK on Windows, the
// project's own declarations elsewhere.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
#include <ocidl.h>
#include <olectl.h>
#else
#include "posix/proppage.h"
#endif

static_assert(sizeof(RECT) == 16 && sizeof(SIZE) == 8, "RECT and SIZE are LONG records");
static_assert(sizeof(PROPPAGEINFO) == (sizeof(void*) == 8 ? 48 : 28), "PROPPAGEINFO layout");
static_assert(sizeof(MSG) == (sizeof(void*) == 8 ? 48 : 28), "MSG layout");
