// The installer's steps, against the SetupSystem interface.
#include "setup/Installer.h"

#include <cstdio>

namespace corvane {

namespace {

// "<text> 'what': why", the form of every failure message.
std::string Failure(const std::string& text, const std::string& what, const std::string& why)
{
    std::string message = text + " '" + what + "'";
    if (!why.empty()) message += ": " + why;
    return message;
}

}  // namespace

Installer::Installer(SetupSystem& system, const InstallPlan& plan) : system(system), plan(plan) {}

void Installer::Run()
{
    // Before any question, so that the host sees the plug-in again even when the
    // user goes no further. A missing key is fine.
    system.DeleteUserKey(plan.exclusionKey.c_str());

    // Up front: a library the registration cannot name is not worth copying.
    if (plan.destinationFile.size() > LongestRegisteredPath) {
        Refuse(Failure(plan.installPathTooLongText, plan.destinationFile, ""));
        return Finish(ExitFailed);
    }

    if (!AskOk(plan.locationQuestion)) return Finish(ExitDone);

    // The library to install is found and opened before anything is created, so that a
    // setup folder without it leaves no empty install folder behind.
    std::string source;
    if (!FormSourcePath(source)) return Finish(ExitFailed);
    std::string why;
    if (!system.CanRead(source.c_str(), why)) {
        Refuse(Failure(plan.sourceFailedText, source, why));
        return Finish(ExitFailed);
    }

    if (!system.CreateFolder(plan.installFolder.c_str(), why)) {
        Refuse(Failure(plan.folderFailedText, plan.installFolder, why));
        return Finish(ExitFailed);
    }

    if (!CopyLibrary(source)) return;
    if (!Register()) return;

    system.ShowMessage(plan.completionText.c_str(), plan.completionCaption.c_str(), SetupUi::OkInformation,
                       SetupUi::English);
    Finish(ExitDone);
}

// The first copy refuses to overwrite; only an installed library leads to the overwrite
// question, any other failure is reported as what it is. The second copy overwrites
// (after a successful first one it copies the same file once more). The source could be
// read a moment ago, so a failure names the destination, the usual culprit (a folder the
// user may not write to, a read-only library).
bool Installer::CopyLibrary(const std::string& source)
{
    std::string why;
    switch (system.Copy(source.c_str(), plan.destinationFile.c_str(), true, why)) {
    case SetupSystem::CopyOutcome::Copied: break;
    case SetupSystem::CopyOutcome::DestinationExists:
        if (!AskOk(plan.overwriteQuestion)) {
            Finish(ExitDone);
            return false;
        }
        break;
    case SetupSystem::CopyOutcome::Failed:
        Refuse(Failure(plan.copyFailedText, plan.destinationFile, why));
        Finish(ExitFailed);
        return false;
    }
    why.clear();
    if (system.Copy(source.c_str(), plan.destinationFile.c_str(), false, why) != SetupSystem::CopyOutcome::Copied) {
        Refuse(Failure(plan.copyFailedText, plan.destinationFile, why));
        Finish(ExitFailed);
        return false;
    }
    return true;
}

// Runs the registration tool on the copy and waits for its verdict; the tool itself
// tells the user the details.
bool Installer::Register()
{
    if (plan.registrationTool.empty()) {
        Refuse(Failure(plan.noRegistrationToolText, "regsvr32.exe", ""));
        Finish(ExitFailed);
        return false;
    }
    std::uint32_t exitCode = 0;
    std::string why;
    if (!system.RunProgram(plan.registrationTool.c_str(), plan.registrationArgument.c_str(), SetupUi::ShowNormally,
                           exitCode, why)) {
        Refuse(Failure(plan.toolFailedText, plan.registrationTool, why));
        Finish(ExitFailed);
        return false;
    }
    if (exitCode != 0) {
        char code[24];
        std::snprintf(code, sizeof code, exitCode > 0xFFFF ? "0x%08X" : "%u", static_cast<unsigned>(exitCode));
        Refuse(Failure(plan.registrationFailedText, plan.destinationFile, std::string("Exit Code ") + code));
        Finish(ExitFailed);
        return false;
    }
    return true;
}

bool Installer::AskOk(const std::string& question)
{
    return system.ShowMessage(question.c_str(), plan.caption.c_str(), SetupUi::OkCancelQuestion, SetupUi::English) ==
           SetupUi::AnswerOk;
}

void Installer::Refuse(const std::string& reason)
{
    system.ShowMessage(reason.c_str(), plan.caption.c_str(), SetupUi::OkError, SetupUi::English);
}

bool Installer::FormSourcePath(std::string& source)
{
    char folder[CurrentFolderChars];
    const std::uint32_t length = system.CurrentFolder(folder, CurrentFolderChars);
    if (length == 0) {
        Refuse(plan.noCurrentFolderText);
        return false;
    }
    // A length of CurrentFolderChars or more is the size the directory would need:
    // it did not fit, and neither would the source path.
    if (length >= CurrentFolderChars || length + plan.sourceName.size() + 1 > SourcePathBytes) {
        Refuse(plan.pathTooLongText);
        return false;
    }
    source.assign(folder, length);
    source += plan.sourceName;
    return true;
}

void Installer::Finish(std::uint32_t code) { system.Exit(code); }

}  // namespace corvane
