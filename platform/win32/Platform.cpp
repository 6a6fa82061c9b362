// Windows glue beyond the SDK: the few helpers of the project's own platform headers.
#include "platform/com.h"
#include "platform/errors.h"

#include <cstdio>

std::string ErrorWords(HRESULT hr)
{
    char* message = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPSTR>(&message), 0,
                                        nullptr);
    std::string text = length > 0 && message != nullptr ? std::string(message, length) : std::string("error");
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
