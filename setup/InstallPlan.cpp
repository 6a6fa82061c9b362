// The names, paths and texts of one installation.
#include "setup/InstallPlan.h"

#include "resources/ClassIds.h"

namespace corvane {

namespace {

// Builds the texts shared by both platforms; ForWindows and ForFolder start from this plan and
// then fill in the locations, questions and registration fields.
InstallPlan CommonTexts()
{
    InstallPlan plan;
    plan.caption = "Halvex Audio - Corvane Setup";
    plan.completionText = "You May Delete The Setup Directory";
    plan.completionCaption = "Setup Complete";
    plan.pathTooLongText = "The Path Of The Setup Directory Is Too Long. Move The Setup Directory To A Shorter Path "
                           "And Run Setup Again";
    plan.noCurrentFolderText = "Setup Could Not Read The Path Of The Setup Directory";
    // The 259 here is the same limit as Installer::LongestRegisteredPath, which Run checks before
    // asking anything.
    plan.installPathTooLongText = "The Install Path Is Too Long To Be Registered (259 Characters At Most)";
    plan.folderFailedText = "Setup Could Not Create The Install Folder";
    plan.sourceFailedText = "Setup Could Not Read The Library To Install";
    // Ends on "To" because Installer's Failure appends the destination in quotes and the reason,
    // e.g. "Setup Could Not Copy The Library To 'C:\Halvex Audio\Brivo.dll': <reason>".
    plan.copyFailedText = "Setup Could Not Copy The Library To";
    plan.noRegistrationToolText = "Setup Could Not Find The Registration Tool";
    plan.toolFailedText = "Setup Could Not Start The Registration Tool";
    plan.registrationFailedText = "The Registration Tool Could Not Register The Library";
    // The host skips plug-ins listed under this key; the last part is the filter's class id.
    plan.exclusionKey = std::string("Software\\Cakewalk Music Software\\ExcludedPlugIns\\") + crossFeedFilterIdText;
    return plan;
}

}  // namespace

InstallPlan InstallPlan::ForWindows(const std::string& systemFolder)
{
    InstallPlan plan = CommonTexts();
    plan.locationQuestion = "This Will Install At 'C:\\Halvex Audio\\' (See ReadMe.txt for Alternate Install Method)";
    plan.overwriteQuestion = "C:\\Halvex Audio\\Brivo.dll Allready Exists, OverWrite?";
    plan.installFolder = "C:\\Halvex Audio";
    plan.destinationFile = "C:\\Halvex Audio\\Brivo.dll";
    // Starts with a separator because Installer appends it directly to the current directory it
    // reads.
    plan.sourceName = "\\Brivo.dll";
    // A full path, so that a "regsvr32.exe" in the setup directory cannot stand in for it.
    if (!systemFolder.empty()) {
        // Adds a separator only when missing: "C:\Windows\System32" gives
        // "C:\Windows\System32\regsvr32.exe", and "C:\" gives "C:\regsvr32.exe". With an empty
        // systemFolder the tool stays empty, and Register then refuses with
        // noRegistrationToolText.
        const bool endsInSeparator = systemFolder.back() == '\\';
        plan.registrationTool = systemFolder + (endsInSeparator ? "" : "\\") + "regsvr32.exe";
    }
    // Quoted because the path contains a space.
    plan.registrationArgument = "\"c:\\Halvex Audio\\Brivo.dll\"";
    return plan;
}

InstallPlan InstallPlan::ForFolder(const std::string& folder, const std::string& libraryName,
                                   const std::string& registrationTool)
{
    InstallPlan plan = CommonTexts();
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Adds one separator, except for the root, so the root gives "/libBrivo.so" rather than
    // "//libBrivo.so".
    const std::string withSeparator = trimmed == "/" ? trimmed : trimmed + "/";
    plan.locationQuestion =
        "This Will Install At '" + withSeparator + "' (See ReadMe.txt for Alternate Install Method)";
    // Kept without a trailing slash; this is the path passed to CreateFolder.
    plan.installFolder = trimmed;
    plan.destinationFile = withSeparator + libraryName;
    plan.overwriteQuestion = plan.destinationFile + " Allready Exists, OverWrite?";
    plan.sourceName = "/" + libraryName;
    plan.registrationTool = registrationTool;
    // Quoted like the Windows argument; PosixSetupSystem::RunProgram removes one enclosing pair
    // and passes the rest as a single argument.
    plan.registrationArgument = "\"" + plan.destinationFile + "\"";
    return plan;
}

}  // namespace corvane
