// Files written under a temporary name and renamed into place: names in any language, and
// nothing left behind when the rename fails. Paths are UTF-8 strings, as the host holds them;
// the test reaches the files through std::filesystem's own UTF-8 conversion.
#include "host/PendingFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane;

namespace fs = std::filesystem;

namespace {

// Names outside ASCII: a letter of the Western code pages, a folder with a space and one, and
// letters outside every Western code page.
const char* const names[] = {"plain.wav", "café-out.wav", "Musik Jürgen/out.wav", "日本.wav"};

class PendingFileNames : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("corvane-pending-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / fs::u8path("Musik Jürgen"));
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The UTF-8 path of name in the test's folder.
    std::string Path(const std::string& name) const { return dir.u8string() + "/" + name; }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(fs::u8path(path), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every file under the test's folder, as UTF-8 paths relative to it, folders left out.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(dir).generic_u8string());
        return files;
    }

    fs::path dir;
};

TEST_F(PendingFileNames, WritesReplacesAndReadsFilesNamedInAnyLanguage)
{
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::create_directories(dir / fs::u8path("Musik Jürgen"));
        const std::string path = Path(name);
        std::string error;
        ASSERT_TRUE(WriteWholeFile(path, "first", error)) << error;
        ASSERT_TRUE(WriteWholeFile(path, "second", error)) << error;
        EXPECT_EQ(Contents(path), "second");
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, 100, bytes, error)) << error;
        EXPECT_EQ(bytes, "second");
        EXPECT_EQ(Files(), std::vector<std::string>{name});
    }
}

// The final name is taken by a folder with a file in it: no system renames a file over that.
TEST_F(PendingFileNames, AFailedRenameRemovesTheTemporaryFileAndNamesThePathGiven)
{
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::create_directories(dir / fs::u8path(name));
        const std::string path = Path(name);
        std::ofstream(fs::u8path(path + "/kept.txt")) << "kept";
        const std::vector<std::string> before = Files();

        PendingFile pending(path);
        std::string error;
        ASSERT_TRUE(pending.Open(error)) << error;
        std::fputs("output", pending.Stream());
        EXPECT_FALSE(pending.Commit(error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // Gone as soon as the rename failed, not only when the program ends.
        EXPECT_EQ(Files(), before);
    }
}

}  // namespace
