// The installer's system services natively: questions on the terminal, the
// registry store, POSIX folders and files, and the registration stand-in run
// as a child process.
#pragma once

#include <iosfwd>

#include "setup/SetupSystem.h"

namespace corvane {

class PosixSetupSystem : public SetupSystem {
public:
    // Questions are read from `input` when `interactive` (a terminal); otherwise,
    // and always with `assumeYes`, they are answered at once (Cancel, or OK with
    // `assumeYes`) so that a script never waits. Messages go to `output`, refusals
    // and failures to start the tool to `errors`.
    PosixSetupSystem(bool assumeYes, bool interactive, std::istream& input, std::ostream& output, std::ostream& errors);

    void DeleteUserKey(const char* subKey) override;
    int ShowMessage(const char* text, const char* caption, std::uint32_t style, std::uint16_t language) override;
    // Creates the missing parent folders too, since a per-user folder's parents
    // need not exist on a fresh account.
    bool CreateFolder(const char* path, std::string& why) override;
    std::uint32_t CurrentFolder(char* buffer, std::uint32_t size) override;
    // Writes a temporary file beside the destination and then links it in
    // (fail-if-exists) or renames it over the destination, so the destination is
    // never seen half written.
    bool CanRead(const char* path, std::string& why) override;
    CopyOutcome Copy(const char* source, const char* destination, bool failIfExists, std::string& why) override;
    // Runs the program with the arguments taken as one path (one pair of
    // enclosing double quotes removed), and waits for it so that its report
    // comes before the completion message and a script sees the registration done.
    // A program ended by a signal gives 128 + the signal number, as a shell does.
    bool RunProgram(const char* file, const char* arguments, int showCommand, std::uint32_t& exitCode,
                    std::string& why) override;
    void Exit(std::uint32_t code) override;

private:
    int Ask(const char* text, const char* caption);

    bool assumeYes;
    bool interactive;
    std::istream& input;
    std::ostream& output;
    std::ostream& errors;
};

}  // namespace corvane
