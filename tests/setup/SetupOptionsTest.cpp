// The native installer's options and environment settings.
#include "setup/posix/SetupOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Looks up a name in a map the way getenv does: an unset name gives null. This lets each case
// choose exactly which variables exist.
struct Environment {
    std::map<std::string, std::string> variables;
    const char* operator()(const char* name) const
    {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    }
};

// The arguments are taken by value because argv points into their buffers. Those pointers stay
// valid because the vector is not resized after they are taken. The program name is put first and
// a null ends the list, as in main.
SetupOptions ParseArguments(std::vector<std::string> arguments, const Environment& environment)
{
    arguments.insert(arguments.begin(), "BrivoSetup");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // The last argument is the folder the program runs from, which becomes the default location of
    // the registration tool.
    return SetupOptions::Parse(static_cast<int>(arguments.size()), argv.data(), environment, "/opt/corvane/bin");
}

TEST(SetupOptionsTest, TakesTheInstallFolderFromTheOptionThenTheEnvironmentThenThePerUserDefault)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> variables;
        const char* folder;
    };
    // The option beats the environment. An empty CORVANE_INSTALL_DIR counts as unset.
    // XDG_DATA_HOME is used only when it is absolute, and otherwise HOME/.local/share is used. For
    // example, with HOME alone the result is "/home/ann/.local/share/" followed by the vendor
    // folder.
    const Case cases[] = {
        {"option",
         {"--folder", "/srv/plugins"},
         {{"CORVANE_INSTALL_DIR", "/env"}, {"HOME", "/home/ann"}},
         "/srv/plugins"},
        {"short option", {"-d", "/srv/plugins"}, {{"HOME", "/home/ann"}}, "/srv/plugins"},
        {"environment", {}, {{"CORVANE_INSTALL_DIR", "/env"}, {"HOME", "/home/ann"}}, "/env"},
        {"empty environment value",
         {},
         {{"CORVANE_INSTALL_DIR", ""}, {"HOME", "/home/ann"}},
         "/home/ann/.local/share/Halvex Audio"},
        {"data home", {}, {{"XDG_DATA_HOME", "/home/ann/data"}, {"HOME", "/home/ann"}}, "/home/ann/data/Halvex Audio"},
        {"relative data home is ignored",
         {},
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ann"}},
         "/home/ann/.local/share/Halvex Audio"},
        {"home", {}, {{"HOME", "/home/ann"}}, "/home/ann/.local/share/Halvex Audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupOptions options = ParseArguments(c.arguments, Environment{c.variables});
        EXPECT_EQ("", options.error);
        EXPECT_EQ(c.folder, options.installFolder);
    }
}

TEST(SetupOptionsTest, MakesARelativeInstallFolderAbsolute)
{
    char current[4096];
    ASSERT_NE(nullptr, getcwd(current, sizeof current));

    // With no environment at all, an explicit folder means HOME is not needed and no error arises.
    const SetupOptions options = ParseArguments({"--folder", "plugins"}, Environment{});

    EXPECT_EQ(std::string(current) + "/plugins", options.installFolder);
}

TEST(SetupOptionsTest, FindsTheRegistrationToolByOptionEnvironmentOrBesideTheProgram)
{
    const Environment home{{{"HOME", "/home/ann"}}};
    const Environment withTool{{{"HOME", "/home/ann"}, {"CORVANE_REGSVR", "/env/regsvr"}}};

    // With neither option nor variable, the tool is "corvane-regsvr" in the program's folder. The
    // option beats the variable.
    EXPECT_EQ("/opt/corvane/bin/corvane-regsvr", ParseArguments({}, home).registrationTool);
    EXPECT_EQ("/env/regsvr", ParseArguments({}, withTool).registrationTool);
    EXPECT_EQ("/usr/bin/corvane-regsvr",
              ParseArguments({"--regsvr", "/usr/bin/corvane-regsvr"}, withTool).registrationTool);
}

TEST(SetupOptionsTest, AnswersQuestionsOnlyWhenAskedToAndRejectsWhatItDoesNotKnow)
{
    const Environment home{{{"HOME", "/home/ann"}}};

    EXPECT_FALSE(ParseArguments({}, home).assumeYes);
    EXPECT_TRUE(ParseArguments({"--yes"}, home).assumeYes);
    EXPECT_TRUE(ParseArguments({"-y"}, home).assumeYes);
    EXPECT_TRUE(ParseArguments({"--help"}, home).showHelp);

    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // An option that is missing its value gets the same message as an unknown one, and a bare word
    // is rejected on its own.
    const Case cases[] = {
        {{"--force"}, "unknown option or missing value: --force"},
        {{"--folder"}, "unknown option or missing value: --folder"},
        {{"extra"}, "unexpected argument: extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(c.error, ParseArguments(c.arguments, home).error);
    }

    // With no option, no variable and no HOME, the error names both HOME and the option to use.
    EXPECT_EQ("no install folder: HOME is not set; use --folder DIR", ParseArguments({}, Environment{}).error);
}

}  // namespace
