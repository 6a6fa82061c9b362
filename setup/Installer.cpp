// The installer's steps, against the SetupSystem interface.
#include "setup/Installer.h"

Installer::Installer(SetupSystem& system, const InstallPlan& plan) : system(system), plan(plan) {}

void Installer::Run()
{
    // Before any question, so that the host sees the plug-in again even when the
    // user goes no further. A missing key is fine.
    system.DeleteUserKey(plan.exclusionKey.c_str());

    if (!AskOk(plan.locationQuestion))
        return Finish();

    // An existing folder is fine; any other failure shows up as a failed copy.
    system.CreateFolder(plan.installFolder.c_str());

    std::string source;
    if (!FormSourcePath(source))
        return Finish();

    // Whatever made the first copy fail (an installed library, a missing or
    // unreadable source), the user decides whether to go on.
    if (!system.Copy(source.c_str(), plan.destinationFile.c_str(), true) &&
        !AskOk(plan.overwriteQuestion))
        return Finish();

    // Copies once more after a successful first copy; the result is not looked
    // at, the registration tool reports on whatever is at the destination.
    system.Copy(source.c_str(), plan.destinationFile.c_str(), false);

    // The tool runs on its own and tells the user how registration went.
    if (!plan.registrationTool.empty())
        system.StartProgram(plan.registrationTool.c_str(), plan.registrationArgument.c_str(),
                            SetupUi::ShowNormally);

    system.ShowMessage(plan.completionText.c_str(), plan.completionCaption.c_str(),
                       SetupUi::OkInformation, SetupUi::English);
    Finish();
}

bool Installer::AskOk(const std::string& question)
{
    return system.ShowMessage(question.c_str(), plan.caption.c_str(), SetupUi::OkCancelQuestion,
                              SetupUi::English) == SetupUi::AnswerOk;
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

void Installer::Finish()
{
    system.Exit(0);
}
