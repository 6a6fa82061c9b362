// Files on Windows: the wide file calls, the console test, FlushFileBuffers, and a console
// control handler. Windows cannot delete a file that the program still has open, so the
// handler asks the program to wind up (InterruptRequested), waits a moment for it to remove
// its temporary files, removes what is left, and lets the default handler end the process.
#include "platform/files.h"
#include "platform/com.h"

#include "Utf16Text.h"

#include <atomic>
#include <cstdio>

#include <io.h>
#include <cstring>
#include <mutex>

namespace {

enum SlotState { slotFree, slotFilling, slotArmed };
struct Slot {
    std::atomic<int> state{slotFree};
    wchar_t path[MAX_PATH * 4];
};
constexpr int slotCount = 16;
Slot slots[slotCount];
std::atomic<bool> interrupted{false};

// How long the program gets to stop and clean up; Windows allows a closing console 5 s.
constexpr int windUpMilliseconds = 3000;

bool AnyArmed()
{
    for (Slot& slot : slots)
        if (slot.state.load() == slotArmed) return true;
    return false;
}

BOOL WINAPI OnConsoleEvent(DWORD)
{
    interrupted = true;
    for (int waited = 0; waited < windUpMilliseconds && AnyArmed(); waited += 10) Sleep(10);
    for (Slot& slot : slots)
        if (slot.state.load() == slotArmed) DeleteFileW(slot.path);
    return FALSE;  // the next handler, the system's, ends the process
}

std::string SystemMessage(DWORD code)
{
    wchar_t text[256] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text / sizeof text[0], nullptr);
    std::string message = Utf8Text(std::wstring(text, length));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

} // namespace

std::filesystem::path FilePath(const std::string& path) { return std::filesystem::path(WideText(path)); }

std::string PathText(const std::filesystem::path& path) { return Utf8Text(path.native()); }

std::FILE* OpenStdioFile(const std::string& path, const char* mode)
{
    return _wfopen(WideText(path).c_str(), WideText(mode).c_str());
}

bool RenameFile(const std::string& from, const std::string& to, std::string& error)
{
    if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = SystemMessage(GetLastError());
    return false;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WideText(path).c_str()) != FALSE; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool FlushFileToDisk(const std::string& path, std::string& error)
{
    HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != FALSE;
    if (!flushed) error = SystemMessage(GetLastError());
    CloseHandle(file);
    return flushed;
}

int RemoveOnInterrupt(const std::string& path)
{
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); });
    const std::wstring wide = WideText(path);
    if (wide.size() >= sizeof slots[0].path / sizeof slots[0].path[0]) return -1;
    for (int ticket = 0; ticket < slotCount; ++ticket) {
        int expected = slotFree;
        if (!slots[ticket].state.compare_exchange_strong(expected, slotFilling)) continue;
        std::memcpy(slots[ticket].path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        slots[ticket].state.store(slotArmed);
        return ticket;
    }
    return -1;
}

void ForgetOnInterrupt(int ticket)
{
    if (ticket >= 0 && ticket < slotCount) slots[ticket].state.store(slotFree);
}

bool InterruptRequested() { return interrupted.load(); }
