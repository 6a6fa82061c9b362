// The command line and messages on Windows: the UTF-16 command line, and UTF-16 text to a console.
#include "platform/program.h"

#include "Utf16Text.h"

#include <windows.h>
#include <shellapi.h>

#include <io.h>

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr)
        return argc < 1 ? std::vector<std::string>() : std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8Text(words[i]));
    LocalFree(words);
    return args;
}

void WriteText(std::FILE* stream, const std::string& text)
{
    // The C runtime would pass the bytes through the console's code page (or its own
    // locale's), which turns a name outside them into other letters.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = WideText(text);
    for (std::size_t done = 0; done < wide.size();) {
        const DWORD step = static_cast<DWORD>(wide.size() - done < 16384 ? wide.size() - done : 16384);
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + done, step, &written, nullptr) || written == 0) break;
        done += written;
    }
}
