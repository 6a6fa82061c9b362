// The installer's system services on Windows.
#include "setup/win32/Win32SetupSystem.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

static_assert(SetupUi::OkCancelQuestion == (MB_OKCANCEL | MB_ICONQUESTION), "question style");
static_assert(SetupUi::OkInformation == (MB_OK | MB_ICONINFORMATION), "completion style");
static_assert(SetupUi::OkError == (MB_OK | MB_ICONHAND), "refusal style");
static_assert(SetupUi::English == MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), "language");
static_assert(SetupUi::AnswerOk == IDOK && SetupUi::AnswerCancel == IDCANCEL, "answers");
static_assert(SetupUi::ShowNormally == SW_SHOW, "show command");

void Win32SetupSystem::DeleteUserKey(const char* subKey)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, subKey);
}

int Win32SetupSystem::ShowMessage(const char* text, const char* caption, std::uint32_t style,
                                  std::uint16_t language)
{
    return MessageBoxExA(nullptr, text, caption, style, language);
}

void Win32SetupSystem::CreateFolder(const char* path)
{
    CreateDirectoryA(path, nullptr);
}

std::uint32_t Win32SetupSystem::CurrentFolder(char* buffer, std::uint32_t size)
{
    return GetCurrentDirectoryA(size, buffer);
}

bool Win32SetupSystem::Copy(const char* source, const char* destination, bool failIfExists)
{
    return CopyFileA(source, destination, failIfExists ? TRUE : FALSE) != FALSE;
}

void Win32SetupSystem::StartProgram(const char* file, const char* arguments, int showCommand)
{
    ShellExecuteA(nullptr, nullptr, file, arguments, nullptr, showCommand);
}

void Win32SetupSystem::Exit(std::uint32_t code)
{
    ExitProcess(code);
}

std::string Win32SetupSystem::SystemFolder() const
{
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return std::string(folder, length);
}
