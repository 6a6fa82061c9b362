// Failure codes in words on Windows: the system's own text for an HRESULT, in UTF-8.
#include "platform/com.h"
#include "platform/errors.h"

#include "Utf16Text.h"

#include <cstdio>

std::string ErrorWords(HRESULT hr)
{
    // In UTF-8, as every text the program shows; the system's own is UTF-16.
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::string text =
        length > 0 && message != nullptr ? Utf8Text(std::wstring(message, length)) : std::string("error");
    if (message != nullptr) LocalFree(message);
    // The system's texts end in a full stop and a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string ErrorText(HRESULT hr) { return ErrorWords(hr) + " (" + ErrorCode(hr) + ")"; }

std::string ErrorCode(HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(hr)));
    return code;
}
