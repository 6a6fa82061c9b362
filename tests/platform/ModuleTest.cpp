// Module services as the registration code relies on them, on every flavour:
// module file names, the last error, code page conversions and wsprintfA.
#include "platform/module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
// Tests the module and text services: GetModuleFileNameA together with ModuleFromAddress, the
// per-thread last error, UTF-8/UTF-16 and ANSI conversions with their error codes, and wsprintfA
// formatting. WIDE turns a string literal into WCHAR text: with L on Windows, where WCHAR is
// wchar_t, and with u (char16_t) elsewhere, so the same tests compile on both. Tests that check
// GetLastError first set it to 0, so a passing check shows that the call under test set the error
// itself.
#define WIDE(text) L##text
#else
#define WIDE(text) u##text
#endif

namespace {

// A null module means the running program. The returned length leaves out the NUL, so it builds
// the string directly. Other tests compare against this path.
std::string ProgramPath()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

TEST(ModuleFileName, OfTheModuleHoldingAnAddressIsItsFullPath)
{
    char path[MAX_PATH];
    // The address of a function in the test program, so ModuleFromAddress must yield the program's
    // own module.
    DWORD length = GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&ProgramPath)), path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // The returned count leaves out the terminating NUL.
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_EQ(ProgramPath(), path) << "the test program holds the function";
}

TEST(ModuleFileName, InABufferTooSmallReturnsTheBufferSizeAndReportsTheShortBuffer)
{
    const std::string full = ProgramPath();
    // The path must be longer than the 5-byte buffer so that the call really cuts it.
    ASSERT_GT(full.size(), 5u);
    char path[6] = {};
    SetLastError(0);
    // A cut path returns the buffer size, here 5, and sets ERROR_INSUFFICIENT_BUFFER. The sixth
    // byte of path stays zero, so a string read is bounded either way.
    EXPECT_EQ(5u, GetModuleFileNameA(nullptr, path, 5));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
#ifndef _WIN32
    // Natively the cut path always ends with its NUL (Wine leaves it unterminated).
    EXPECT_EQ(full.substr(0, 4), path);
#endif
}

#ifndef _WIN32
TEST(ModuleFileName, OfALibraryIsTheAbsolutePathOfItsFile)
{
    char path[MAX_PATH];
    // CoTaskMemAlloc lives in the platform library, so the module that holds it is that library's
    // file.
    ASSERT_GT(GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&CoTaskMemAlloc)), path, MAX_PATH),
              0u);
    const std::string text = path;
    EXPECT_EQ('/', text.front());
    EXPECT_NE(std::string::npos, text.find("libcorvane_platform.so")) << text;
}

TEST(ModuleFileName, OfSomethingThatIsNoModuleFailsWithModuleNotFound)
{
    int local = 0;
    // A null address lies in no module.
    EXPECT_EQ(nullptr, ModuleFromAddress(nullptr));
    char path[MAX_PATH];
    SetLastError(0);
    // The address of a stack variable, cast to a module handle, names no loaded module.
    EXPECT_EQ(0u, GetModuleFileNameA(reinterpret_cast<HMODULE>(&local), path, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}
#endif

TEST(LastError, IsKeptPerThread)
{
    // Each thread sets its own error and reads it back only after the other has set
    // its own; the waits spin on atomics so that no system call touches the errors.
    std::atomic<int> set{0};
    // Each thread sets its error, counts itself in, and spins until both have done so. Only then
    // does it read. If the two threads shared one error slot, one of them would read the other's
    // code.
    auto work = [&set](DWORD error) {
        SetLastError(error);
        ++set;
        while (set.load() < 2) {
        }
        return GetLastError();
    };
    DWORD first = 0;
    DWORD second = 0;
    // Each thread uses a different error code, so a mix-up shows in the results.
    std::thread a([&] { first = work(ERROR_ACCESS_DENIED); });
    std::thread b([&] { second = work(ERROR_FILE_NOT_FOUND); });
    a.join();
    b.join();
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), first);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), second);
}

TEST(CodePages, ConvertUtf8ToUtf16AndBack)
{
    struct Case {
        const char* what;
        const char* narrow;
        // size() counts UTF-16 units including the NUL. The two-byte case is 3 units plus NUL = 4;
        // the four-byte case is a surrogate pair plus NUL = 3.
        std::u16string wide;  // with the NUL
    } cases[] = {
        {"ASCII", "Corvane", std::u16string(u"Corvane", 8)},
        {"only the NUL", "", std::u16string(1, u'\0')},
        {"two bytes", "\xC3\xA9t\xC3\xA9", std::u16string(u"\u00E9t\u00E9", 4)},
        {"four bytes", "\xF0\x9D\x84\x9E", std::u16string(u"\U0001D11E", 3)},  // a surrogate pair
    };
    for (const Case& c : cases) {
        const int units = static_cast<int>(c.wide.size());
        // A null buffer with size 0 asks only for the needed size. A length of -1 means the input
        // ends at its NUL, and that NUL is counted.
        EXPECT_EQ(units, MultiByteToWideChar(CP_UTF8, 0, c.narrow, -1, nullptr, 0)) << c.what;
        WCHAR wide[16];
        ASSERT_EQ(units, MultiByteToWideChar(CP_UTF8, 0, c.narrow, -1, wide, 16)) << c.what;
        EXPECT_EQ(0, std::memcmp(c.wide.data(), wide, c.wide.size() * sizeof(WCHAR))) << c.what;

        // The count includes the NUL. For the two-byte case that is 5 bytes + 1 = 6.
        const int bytes = static_cast<int>(std::strlen(c.narrow)) + 1;
        EXPECT_EQ(bytes, WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr)) << c.what;
        char narrow[16];
        ASSERT_EQ(bytes, WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow, 16, nullptr, nullptr)) << c.what;
        EXPECT_STREQ(c.narrow, narrow) << c.what;
    }
}

TEST(CodePages, AnsiConversionOfPlainTextKeepsEveryCharacter)
{
    // Only plain ASCII, so each byte maps to one unit and back in any ANSI code page.
    const char* path = "C:\\Halvex Audio\\Brivo.dll";
    WCHAR wide[64];
    ASSERT_EQ(static_cast<int>(std::strlen(path)) + 1, MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 64));
    char back[64];
    ASSERT_EQ(static_cast<int>(std::strlen(path)) + 1,
              WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 64, nullptr, nullptr));
    EXPECT_STREQ(path, back);
}

TEST(CodePages, AnOutputBufferTooSmallFailsWithInsufficientBuffer)
{
    WCHAR wide[4];
    SetLastError(0);
    // A seven-letter word needs 8 units with its NUL. A buffer of 4 fails with 0 rather than
    // returning a partial count.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "Corvane", -1, wide, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    char narrow[4];
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, WIDE("Corvane"), -1, narrow, 4, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST(CodePages, InvalidInputFailsWhenAskedToAndIsReplacedOtherwise)
{
    // Without MB_ERR_INVALID_CHARS the bad byte becomes U+FFFD, giving 'a', U+FFFD, 'b' and NUL,
    // which is 4 units.
    const char broken[] = {'a', '\xC3', 'b', 0};  // a lead byte without its continuation
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, broken, -1, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    ASSERT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, broken, -1, wide, 8));
    EXPECT_EQ(0xFFFD, static_cast<int>(wide[1]));
    EXPECT_EQ(u'b', static_cast<char16_t>(wide[2]));

    // 0xD800 is a high surrogate with no low surrogate after it, so it cannot be encoded in UTF-8.
    const WCHAR lone[] = {u'a', static_cast<WCHAR>(0xD800), 0};  // half a surrogate pair
    char narrow[8];
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, narrow, 8, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
}

TEST(CodePages, BadArgumentsFailWithInvalidParameter)
{
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
    // An input length of 0 is an invalid parameter, not an empty success.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "x", 0, wide, 8)) << "nothing to convert";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(Wsprintf, FormatsTheConversionsTheProductUses)
{
    struct Case {
        const char* expected;
        int length;
    };
    char out[1024];
    // Compares the text written to out and the returned count, which leaves out the NUL.
    auto check = [&out](const Case& c, int written) {
        EXPECT_STREQ(c.expected, out);
        EXPECT_EQ(c.length, written) << c.expected;
    };
    // "CLSID\\" is 6 characters and the braced identifier is 38, so the total is 44.
    check({"CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}", 44},
          wsprintfA(out, "CLSID\\%ls", WIDE("{D279BAC6-EC61-4130-ABA4-23D774846F60}")));
    check({"Corvane", 7}, wsprintfA(out, "%ls", WIDE("Corvane")));
    // In wsprintfA, %S takes a wide string just as %ls does.
    check({"Corvane", 7}, wsprintfA(out, "%S", WIDE("Corvane")));
    check({"Brivo Plug-In", 13}, wsprintfA(out, "%s", "Brivo Plug-In"));
    check({"Brivo", 5}, wsprintfA(out, "%hs", "Brivo"));
    // The zero fill pads to 11 characters, and for a negative number the sign comes before the
    // zeros.
    check({"00000000042", 11}, wsprintfA(out, "%011d", 42));
    check({"-0000000042", 11}, wsprintfA(out, "%011d", -42));
    // INT_MIN must print with its sign and without overflowing.
    check({"-2147483648", 11}, wsprintfA(out, "%d", static_cast<int>(0x80000000u)));
    check({"4294967295", 10}, wsprintfA(out, "%u", 0xFFFFFFFFu));
    // %#x adds the 0x prefix.
    check({"ff FF 0xff", 10}, wsprintfA(out, "%x %X %#x", 255u, 255u, 255u));
    // A width right-aligns the text, and the - flag left-aligns it.
    check({"   ab|ab   |", 12}, wsprintfA(out, "%5s|%-5s|", "ab", "ab"));
    check({"abc", 3}, wsprintfA(out, "%.3s", "abcdef"));
    check({"x=7;", 4}, wsprintfA(out, "%c=%ld;", 'x', static_cast<LONG>(7)));
    check({"100%", 4}, wsprintfA(out, "100%%"));
}

#ifndef _WIN32
TEST(Wsprintf, WritesAtMost1024BytesWithTheNul)
{
    const std::string longText(2000, 'a');
    char out[2048];
    // A 2000-character argument is cut to 1023 characters plus the NUL, and the return counts
    // those 1023.
    EXPECT_EQ(1023, wsprintfA(out, "%s", longText.c_str()));
    EXPECT_EQ(1023u, std::strlen(out));
}
#endif

}  // namespace
