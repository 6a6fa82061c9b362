// The names and texts of an installation on Windows and into a chosen folder.
#include "setup/InstallPlan.h"

#include "plugin/CrossFeedFilter.h"
#include "platform/com.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane;

namespace {

// The tool path joins the system folder and regsvr32.exe with exactly one backslash, so a folder
// that already ends in one is not doubled. An empty folder leaves the tool empty. The registration
// argument is the same quoted install path whatever the system folder.
TEST(InstallPlanTest, StartsTheWindowsRegistrationToolByItsFullPathInTheSystemFolder)
{
    struct Case {
        const char* systemFolder;
        const char* tool;
    };
    const Case cases[] = {
        {"C:\\Windows\\system32", "C:\\Windows\\system32\\regsvr32.exe"},
        {"C:\\", "C:\\regsvr32.exe"},
        {"", ""},  // unknown: the tool is not started at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemFolder);
        const InstallPlan plan = InstallPlan::ForWindows(c.systemFolder);
        EXPECT_EQ(c.tool, plan.registrationTool);
        EXPECT_EQ("\"c:\\Halvex Audio\\Brivo.dll\"", plan.registrationArgument);
    }
}

// Trailing slashes are dropped from the folder, except for a lone root. '/opt/halvex//' becomes
// '/opt/halvex', while '/' stays as it is and gives '/libBrivo.so' with no doubled slash. In every
// case the location question shows the folder with one trailing slash.
TEST(InstallPlanTest, FormsTheSameTextsAndPathsAroundAChosenFolder)
{
    struct Case {
        const char* folder;
        const char* installFolder;
        const char* destination;
        const char* location;
    };
    const Case cases[] = {
        {"/home/ann/.local/share/Halvex Audio", "/home/ann/.local/share/Halvex Audio",
         "/home/ann/.local/share/Halvex Audio/libBrivo.so",
         "This Will Install At '/home/ann/.local/share/Halvex Audio/' (See ReadMe.txt for Alternate "
         "Install Method)"},
        {"/opt/halvex//", "/opt/halvex", "/opt/halvex/libBrivo.so",
         "This Will Install At '/opt/halvex/' (See ReadMe.txt for Alternate Install Method)"},
        {"/", "/", "/libBrivo.so", "This Will Install At '/' (See ReadMe.txt for Alternate Install Method)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const InstallPlan plan = InstallPlan::ForFolder(c.folder, "libBrivo.so", "/usr/lib/corvane/corvane-regsvr");
        EXPECT_EQ(c.installFolder, plan.installFolder);
        EXPECT_EQ(c.destination, plan.destinationFile);
        EXPECT_EQ(c.location, plan.locationQuestion);
        // The overwrite question appends a fixed text to the destination path.
        EXPECT_EQ(std::string(c.destination) + " Allready Exists, OverWrite?", plan.overwriteQuestion);
        EXPECT_EQ("\"" + std::string(c.destination) + "\"", plan.registrationArgument);
        // The source name is the library's name behind a slash, the same for every folder.
        EXPECT_EQ("/libBrivo.so", plan.sourceName);
        EXPECT_EQ("/usr/lib/corvane/corvane-regsvr", plan.registrationTool);
        EXPECT_EQ("Halvex Audio - Corvane Setup", plan.caption);
        EXPECT_EQ("Software\\Cakewalk Music Software\\ExcludedPlugIns\\{D279BAC6-EC61-4130-ABA4-23D774846F60}",
                  plan.exclusionKey);
    }
}

// The installer is a program of its own and does not link the filter, so this
// ties its copy of the class id to the filter's.
TEST(InstallPlanTest, ClearsTheExclusionEntryOfTheFiltersOwnClassId)
{
    // StringFromGUID2 writes the braced form in 38 characters and returns the count with its
    // terminator, which is 39.
    OLECHAR wide[39] = {};
    ASSERT_EQ(39, StringFromGUID2(CLSID_CrossFeedFilter, wide, 39));
    // Each wide character is narrowed one by one, and the terminator is left out.
    const std::string classId(wide, wide + 38);  // the identifier is plain ASCII

    EXPECT_EQ("Software\\Cakewalk Music Software\\ExcludedPlugIns\\" + classId,
              InstallPlan::ForWindows("C:\\Windows\\system32").exclusionKey);
}

}  // namespace
