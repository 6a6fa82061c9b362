// The installer's system services on Windows.
#include "setup/win32/Win32SetupSystem.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace corvane {

// The SetupUi constants go unchanged into MessageBoxExA and ShellExecuteExA, and the answers come
// back as raw button ids. These checks tie each constant to its Win32 value, so a mismatch stops
// the build instead of showing the wrong box or misreading a reply.
static_assert(SetupUi::OkCancelQuestion == (MB_OKCANCEL | MB_ICONQUESTION), "question style");
static_assert(SetupUi::OkInformation == (MB_OK | MB_ICONINFORMATION), "completion style");
static_assert(SetupUi::OkError == (MB_OK | MB_ICONHAND), "refusal style");
static_assert(SetupUi::English == MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), "language");
static_assert(SetupUi::AnswerOk == IDOK && SetupUi::AnswerCancel == IDCANCEL, "answers");
static_assert(SetupUi::ShowNormally == SW_SHOW, "show command");

namespace {

// The system's text for an error code, without its closing full stop and line break.
std::string SystemMessage(DWORD code)
{
    // The buffer starts zeroed. If FormatMessageA fails it returns 0, the message is empty and the
    // "Error N" fallback below is used.
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), text, sizeof text, nullptr);
    std::string message(text, length);
    // Trailing line breaks, full stops and spaces are trimmed in any order, so a text ending
    // ".\r\n" loses all three and can be joined into a longer sentence.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "Error " + std::to_string(code) : message;
}

}  // namespace

// The result of RegDeleteKeyA is not looked at, so callers get no report whether a key was
// removed.
void Win32SetupSystem::DeleteUserKey(const char* subKey) { RegDeleteKeyA(HKEY_CURRENT_USER, subKey); }

int Win32SetupSystem::ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t language)
{
    // Returns the id of the pressed button, which callers compare with SetupUi::AnswerOk and
    // AnswerCancel; MessageBoxExA gives 0 when no box could be shown.
    return MessageBoxExA(nullptr, text, caption, style, language);
}

bool Win32SetupSystem::CreateFolder(const char* path, std::string& why)
{
    if (CreateDirectoryA(path, nullptr)) return true;
    // The error is saved first, because GetFileAttributesA below resets the last-error value.
    const DWORD failure = GetLastError();
    // CreateDirectoryA also fails when something already exists at the path. Looking at the
    // attributes tells an existing folder, which counts as success, from a file in the way.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
        why = "A File Of That Name Is In The Way";
        return false;
    }
    why = SystemMessage(failure);
    return false;
}

std::uint32_t Win32SetupSystem::CurrentFolder(char* buffer, std::uint32_t size)
{
    // GetCurrentDirectoryA returns the length without the NUL. When the buffer is too small it
    // returns the size needed including the NUL, and on failure 0, so callers must compare the
    // result with size.
    return GetCurrentDirectoryA(size, buffer);
}

bool Win32SetupSystem::CanRead(const char* path, std::string& why)
{
    const DWORD attributes = GetFileAttributesA(path);
    // A folder is refused by name here. Attributes that cannot be read fall through to
    // CreateFileA, which then supplies the system's reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = "Not A File";
        return false;
    }
    // Opening with every sharing mode lets a file another process holds open still count as
    // readable. The handle is only a probe and is closed at once.
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = SystemMessage(GetLastError());
        return false;
    }
    CloseHandle(file);
    return true;
}

SetupSystem::CopyOutcome Win32SetupSystem::Copy(const char* source, const char* destination, bool failIfExists,
                                                std::string& why)
{
    if (CopyFileA(source, destination, failIfExists ? TRUE : FALSE)) return CopyOutcome::Copied;
    const DWORD failure = GetLastError();
    // With failIfExists set, an existing destination gets its own outcome, so the caller can tell
    // it from a real failure. Without the flag, every failure is Failed.
    if (failIfExists && (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS))
        return CopyOutcome::DestinationExists;
    why = SystemMessage(failure);
    return CopyOutcome::Failed;
}

bool Win32SetupSystem::RunProgram(const char* file, const char* arguments, int showCommand, std::uint32_t& exitCode,
                                  std::string& why)
{
    // Zeroing leaves the verb, directory and owner window null, so ShellExecuteExA uses the
    // default verb with no window.
    SHELLEXECUTEINFOA run = {};
    run.cbSize = sizeof run;
    // The process handle to wait on; no shell error box: the installer reports the failure itself.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    run.lpFile = file;
    run.lpParameters = arguments;
    run.nShow = showCommand;
    if (!ShellExecuteExA(&run)) {
        why = SystemMessage(GetLastError());
        return false;
    }
    // ShellExecuteExA can succeed without handing back a process handle, and then there is nothing
    // to wait on or to read an exit code from.
    if (run.hProcess == nullptr) {
        why = "No Process Was Started";
        return false;
    }
    // Blocks with no timeout until the started program ends.
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL known = GetExitCodeProcess(run.hProcess, &code);
    // Read before CloseHandle, which could overwrite the error left by GetExitCodeProcess.
    const DWORD failure = GetLastError();
    CloseHandle(run.hProcess);
    if (!known) {
        why = SystemMessage(failure);
        return false;
    }
    exitCode = code;
    return true;
}

// ExitProcess does not return, so nothing after a call to Exit runs.
void Win32SetupSystem::Exit(std::uint32_t code) { ExitProcess(code); }

std::string Win32SetupSystem::SystemFolder() const
{
    char folder[MAX_PATH];
    // GetSystemDirectoryA returns 0 on failure, or the size it needs when MAX_PATH is too small.
    // Both give an empty string rather than a cut path.
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(folder, length);
}

}  // namespace corvane
