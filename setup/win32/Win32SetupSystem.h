// The installer's system services on Windows: registry, message boxes, folders,
// file copy and program start through the Win32 API (ANSI forms).
#pragma once

#include <string>

#include "setup/SetupSystem.h"

class Win32SetupSystem : public SetupSystem {
public:
    void DeleteUserKey(const char* subKey) override;
    int ShowMessage(const char* text, const char* caption, std::uint32_t style,
                    std::uint16_t language) override;
    void CreateFolder(const char* path) override;
    std::uint32_t CurrentFolder(char* buffer, std::uint32_t size) override;
    bool Copy(const char* source, const char* destination, bool failIfExists) override;
    void StartProgram(const char* file, const char* arguments, int showCommand) override;
    void Exit(std::uint32_t code) override;

    // The Windows system directory, where the registration tool lives; empty
    // when it cannot be read.
    std::string SystemFolder() const;
};
