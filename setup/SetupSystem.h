// The few operating-system services the installer uses, behind one interface so
// that its steps run unchanged on Windows, natively and against a test fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// Message-box styles and answers, and the show command, with the values of the
// published Windows constants (the Win32 binding checks them against the SDK).
namespace SetupUi {
constexpr std::uint32_t OkCancelQuestion = 0x21;  // MB_OKCANCEL | MB_ICONQUESTION
constexpr std::uint32_t OkInformation = 0x40;     // MB_OK | MB_ICONINFORMATION
constexpr std::uint32_t OkError = 0x10;           // MB_OK | MB_ICONHAND
constexpr std::uint16_t English = 9;              // LANG_ENGLISH, SUBLANG_NEUTRAL
constexpr int AnswerOk = 1;                       // IDOK
constexpr int AnswerCancel = 2;                   // IDCANCEL
constexpr int ShowNormally = 5;                   // SW_SHOW
}  // namespace SetupUi

class SetupSystem {
public:
    virtual ~SetupSystem() = default;

    // Deletes a key under the current user's registry root; a missing key is no error.
    virtual void DeleteUserKey(const char* subKey) = 0;

    // Shows a message box without an owner window; returns the button chosen
    // (SetupUi::AnswerOk, SetupUi::AnswerCancel, or 0 when none could be shown).
    virtual int ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t language) = 0;

    // Creates one folder; true when it exists as a folder afterwards (an existing one is
    // fine), false with the system's reason in `why` otherwise.
    virtual bool CreateFolder(const char* path, std::string& why) = 0;

    // Reads the current directory the way GetCurrentDirectoryA does: when it fits
    // `size` characters with its terminator, writes it and returns its length;
    // otherwise returns the size it needs (terminator included) and leaves the
    // buffer alone; returns 0 when it cannot be read.
    virtual std::uint32_t CurrentFolder(char* buffer, std::uint32_t size) = 0;

    // Whether a file can be opened for reading; false with the system's reason in `why`
    // (a folder is not a file).
    virtual bool CanRead(const char* path, std::string& why) = 0;

    // How a copy went: done, refused because the destination exists (only with
    // failIfExists), or failed for another reason.
    enum class CopyOutcome { Copied, DestinationExists, Failed };

    // Copies a file; with failIfExists an existing destination makes it fail. The system's
    // reason for a failure goes to `why`. (Not named CopyFile: the Windows headers make
    // that name a macro.)
    virtual CopyOutcome Copy(const char* source, const char* destination, bool failIfExists, std::string& why) = 0;

    // Starts a program and waits for it to end; `arguments` is its command-line tail.
    // True with the program's exit code in exitCode; false with the reason in `why` when it
    // could not be started.
    virtual bool RunProgram(const char* file, const char* arguments, int showCommand, std::uint32_t& exitCode,
                            std::string& why) = 0;

    // Ends the process with the code. A fake returns, so callers return after it.
    virtual void Exit(std::uint32_t code) = 0;
};

}  // namespace corvane
