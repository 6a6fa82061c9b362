// Native code page conversions between UTF-8 (the ANSI code page here) and UTF-16.
#include "posix/module.h"

#include <cstring>

namespace {

// Put in place of input that names no character when the caller has not asked for failure on
// invalid input.
constexpr char32_t replacement = 0xFFFD;

// All four accepted code pages are handled as UTF-8. Any other, for example 1252, fails with
// ERROR_INVALID_PARAMETER.
bool KnownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Sets the thread's last error and returns 0, the failure result of both conversion functions.
int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Decodes one UTF-8 sequence at text[0..length); advances by the bytes used. Returns
// false for a byte that starts no valid sequence (overlong forms, surrogates and values
// above U+10FFFF included); one byte is then used.
bool DecodeUtf8(const unsigned char* text, std::size_t length, std::size_t& used, char32_t& code)
{
    unsigned char lead = text[0];
    used = 1;
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    std::size_t extra;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return false;
    }
    // length counts the lead byte, so a three-byte lead (extra 2) needs a length of at least 3. A
    // sequence cut off by the end of the input is invalid, and only its lead byte is used; the
    // continuation bytes that follow each fail on their own.
    if (extra >= length) return false;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((text[i] & 0xC0) != 0x80) return false;
        code = (code << 6) | (text[i] & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. ED A0 80
    // decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000, above the range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    used = extra + 1;
    return true;
}

// Appends one UTF-8 encoded code point to out (when there is room) and counts it.
void PutUtf8(char32_t code, char* out, std::size_t capacity, std::size_t& count)
{
    unsigned char bytes[4];
    std::size_t length;
    if (code < 0x80) {
        bytes[0] = static_cast<unsigned char>(code);
        length = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        length = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        length = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        length = 4;
    }
    // Bytes past capacity, or all bytes when out is null, are counted but not written, so count
    // ends as the size the whole text needs.
    for (std::size_t i = 0; i < length; ++i, ++count)
        if (out != nullptr && count < capacity) out[count] = static_cast<char>(bytes[i]);
}

}  // namespace

// A cchWideChar of 0 asks only for the size. The units are counted, nothing is written and the
// count is returned.
extern "C" int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                   LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!KnownCodePage(CodePage) || (dwFlags & ~MB_ERR_INVALID_CHARS) != 0 || lpMultiByteStr == nullptr ||
        cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (lpWideCharStr == nullptr && cchWideChar != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const auto* text = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    // With -1 the terminating NUL is part of the input and is converted and counted, so "abc"
    // gives 4.
    std::size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const auto capacity = static_cast<std::size_t>(cchWideChar);

    std::size_t count = 0;
    for (std::size_t at = 0; at < length;) {
        std::size_t used;
        char32_t code;
        if (!DecodeUtf8(text + at, length - at, used, code)) {
            if ((dwFlags & MB_ERR_INVALID_CHARS) != 0) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            code = replacement;
        }
        at += used;
        // Characters above U+FFFF become a surrogate pair. For U+1F600, 0x1F600 - 0x10000 =
        // 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
        // 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            // A pair is written only when both units fit, but count still grows by 2.
            if (capacity != 0 && count + 1 < capacity) {
                lpWideCharStr[count] = static_cast<WCHAR>(0xD800 + (code >> 10));
                lpWideCharStr[count + 1] = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
            }
            count += 2;
        } else {
            if (capacity != 0 && count < capacity) lpWideCharStr[count] = static_cast<WCHAR>(code);
            count += 1;
        }
    }
    // When the buffer is too small, what did fit stays written, but the result is 0 with
    // ERROR_INSUFFICIENT_BUFFER.
    if (capacity != 0 && count > capacity) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(count);
}

extern "C" int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                   LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    // UTF-8 takes no default character; the ANSI code pages do, so they accept one here too.
    bool utf8 = CodePage == CP_UTF8;
    if (!KnownCodePage(CodePage) || (dwFlags & ~WC_ERR_INVALID_CHARS) != 0 || lpWideCharStr == nullptr ||
        cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
        (utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::size_t length = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[length] != 0) ++length;
        ++length;
    } else {
        length = static_cast<std::size_t>(cchWideChar);
    }
    const auto capacity = static_cast<std::size_t>(cbMultiByte);
    // A capacity of 0 is a size query: out is null, so neither the fallback nor PutUtf8 writes
    // anything.
    char* out = capacity == 0 ? nullptr : lpMultiByteStr;

    std::size_t count = 0;
    bool usedDefault = false;
    for (std::size_t at = 0; at < length; ++at) {
        char32_t code = lpWideCharStr[at];
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < length && lpWideCharStr[at + 1] >= 0xDC00 &&
            lpWideCharStr[at + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low unit is
            // consumed here, so the loop skips it.
            code = 0x10000 + ((code - 0xD800) << 10) + (lpWideCharStr[at + 1] - 0xDC00);
            ++at;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner names no character.
            if ((dwFlags & WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            if (!utf8) {
                usedDefault = true;
                // The ANSI code pages put the first byte of the default character, or '?', in
                // place of the lone surrogate. UTF-8 instead gets U+FFFD, which is three bytes (EF
                // BF BD).
                const char* fallback = lpDefaultChar != nullptr ? lpDefaultChar : "?";
                if (out != nullptr && count < capacity) out[count] = fallback[0];
                ++count;
                continue;
            }
            code = replacement;
        }
        PutUtf8(code, out, capacity, count);
    }
    if (capacity != 0 && count > capacity) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Set only when the conversion succeeds. For UTF-8 this pointer was required to be null above.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return static_cast<int>(count);
}
