// UTF-8 and UTF-16 through the system's converters.
#include "Utf16Text.h"

#include <windows.h>

#include <climits>

// Two passes: the first call, given no buffer, returns how many UTF-16 units the size bytes need,
// with no terminator because the length is explicit; the second fills a string of exactly that
// size.
std::wstring WideText(const std::string& utf8)
{
    // The converter takes an int length, so text over INT_MAX bytes yields an empty string, as
    // does empty text or a failed count.
    if (utf8.empty() || utf8.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
    return wide;
}

// Utf8Text uses the same two passes in the other direction, counting bytes instead of units.
std::string Utf8Text(const std::wstring& utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return std::string();
    const int size = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, &utf8[0], length, nullptr, nullptr);
    return utf8;
}
