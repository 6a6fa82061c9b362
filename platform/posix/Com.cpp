// Native COM basics: task memory and the registry text form of identifiers.
#include "platform/com.h"

#include <cstdlib>

// A request for 0 bytes is made as 1, so a successful call returns a pointer CoTaskMemFree can
// take rather than one malloc may leave null.
extern "C" void* CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

// A size of 0 likewise asks for 1 byte instead of freeing pv.
extern "C" void* CoTaskMemRealloc(void* pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }

extern "C" void CoTaskMemFree(void* pv) { std::free(pv); }

namespace {

// Writes value's low digits hex digits, most significant first, and returns the position after
// them; 0x2A with 4 digits gives "002A".
WCHAR* PutHex(WCHAR* out, std::uint64_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) out[i] = static_cast<WCHAR>(hex[(value >> (4 * (digits - 1 - i))) & 0xF]);
    return out + digits;
}

}  // namespace

// Returns 0 when the buffer holds fewer than 39 characters. Otherwise it returns 39, counting the
// NUL.
extern "C" int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    constexpr int length = 39;  // 38 characters and the NUL
    if (lpsz == nullptr || cchMax < length) return 0;
    WCHAR* p = lpsz;
    *p++ = u'{';
    p = PutHex(p, rguid.Data1, 8);
    *p++ = u'-';
    p = PutHex(p, rguid.Data2, 4);
    *p++ = u'-';
    p = PutHex(p, rguid.Data3, 4);
    *p++ = u'-';
    p = PutHex(p, rguid.Data4[0], 2);
    p = PutHex(p, rguid.Data4[1], 2);
    *p++ = u'-';
    for (int i = 2; i < 8; ++i) p = PutHex(p, rguid.Data4[i], 2);
    *p++ = u'}';
    *p = 0;
    return length;
}
