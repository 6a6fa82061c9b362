// Files on Windows: the console test, FlushFileBuffers, and a console control handler. Windows
// cannot delete a file that the program still has open, so the handler asks the
// program to wind up (InterruptRequested), waits a moment for it to remove its
// temporary files, removes what is left, and lets the default handler end the process.
#include "platform/files.h"
#include "platform/com.h"

#include <atomic>
#include <cstdio>

#include <io.h>
#include <cstring>
#include <mutex>

namespace {

enum SlotState { slotFree, slotFilling, slotArmed };
struct Slot {
    std::atomic<int> state{slotFree};
    char path[MAX_PATH * 4];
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
        if (slot.state.load() == slotArmed) DeleteFileA(slot.path);
    return FALSE;  // the next handler, the system's, ends the process
}

std::string SystemMessage(DWORD code)
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

} // namespace

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool FlushFileToDisk(const std::string& path, std::string& error)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    if (path.size() >= sizeof slots[0].path) return -1;
    for (int ticket = 0; ticket < slotCount; ++ticket) {
        int expected = slotFree;
        if (!slots[ticket].state.compare_exchange_strong(expected, slotFilling)) continue;
        std::memcpy(slots[ticket].path, path.c_str(), path.size() + 1);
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
