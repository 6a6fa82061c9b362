// Files on Windows: the wide file calls, the console test, FlushFileBuffers, and a console
// control handler. Windows cannot delete a file that the program still has open, so the
// handler asks the program to wind up (InterruptRequested), waits a moment for it to remove
// its temporary files, removes what is left, and lets the default handler end the process.
#include "platform/files.h"
#include "platform/com.h"

#include "Utf16Text.h"

#include <atomic>
#include <cstdio>

#include <fcntl.h>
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

}  // namespace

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

bool CreateOutputFile(const std::string& folder, const std::string& hiddenName, OutputFile& file, std::string& error)
{
    file = OutputFile();
    const std::string named = (folder.empty() ? std::string(".") : folder) + "\\" + hiddenName;
    // CREATE_NEW never opens a file (or a link) already there.
    HANDLE handle = CreateFileW(WideText(named).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(WideText(named).c_str());
        error = "cannot open the file";
        return false;
    }
    file.name = named;
    file.interruptTicket = RemoveOnInterrupt(named);
    file.stream = _fdopen(fd, "w+b");
    if (file.stream == nullptr) {
        _close(fd);
        DiscardOutputFile(file);
        error = "cannot open the file";
        return false;
    }
    return true;
}

bool PlaceOutputFile(OutputFile& file, const std::string& path, const std::filesystem::perms* keep, bool flush,
                     std::string& error)
{
    // Windows renames no file that is still open.
    bool placed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (!placed) error = "cannot write the file";
    if (placed && keep != nullptr) {
        std::error_code ignored;
        std::filesystem::permissions(FilePath(file.name), *keep, std::filesystem::perm_options::replace, ignored);
    }
    if (placed && flush) placed = FlushFileToDisk(file.name, error);
    if (placed) {
        ForgetOnInterrupt(file.interruptTicket);
        file.interruptTicket = -1;
        placed = RenameFile(file.name, path, error);
        if (placed) file.name.clear();
    }
    DiscardOutputFile(file);
    return placed;
}

void DiscardOutputFile(OutputFile& file)
{
    if (file.stream != nullptr) std::fclose(file.stream);
    if (!file.name.empty()) DeleteFileW(WideText(file.name).c_str());
    ForgetOnInterrupt(file.interruptTicket);
    file = OutputFile();
}

void UseBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// Windows names no device by a path the host would be given; only "-" stands for a stream.
bool IsSameFile(std::FILE*, const std::string&) { return false; }

bool RemoveFile(const std::string& path) { return DeleteFileW(WideText(path).c_str()) != FALSE; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool FlushFileToDisk(const std::string& path, std::string& error)
{
    HANDLE file =
        CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
