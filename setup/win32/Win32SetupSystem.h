// The installer's system services on Windows: registry, message boxes, folders,
// file copy and program start through the Win32 API (ANSI forms).
#pragma once

#include <string>

#include "setup/SetupSystem.h"

namespace corvane {

class Win32SetupSystem : public SetupSystem {
public:
    void DeleteUserKey(const char* subKey) override;
    int ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t language) override;
    // An existing folder is fine; an existing file of that name is not.
    bool CreateFolder(const char* path, std::string& why) override;
    std::uint32_t CurrentFolder(char* buffer, std::uint32_t size) override;
    bool CanRead(const char* path, std::string& why) override;
    CopyOutcome Copy(const char* source, const char* destination, bool failIfExists, std::string& why) override;
    // ShellExecuteEx (the default verb, no owner window), then waits for the process.
    bool RunProgram(const char* file, const char* arguments, int showCommand, std::uint32_t& exitCode,
                    std::string& why) override;
    void Exit(std::uint32_t code) override;

    // The Windows system directory, where the registration tool lives; empty
    // when it cannot be read.
    std::string SystemFolder() const;
};

}  // namespace corvane
