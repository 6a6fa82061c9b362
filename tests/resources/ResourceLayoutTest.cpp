// The compiled resources as Windows loads them from the module: the dialog template,
// the skin bitmap, the icon group, the string table and the version block, all in
// English (United States). Windows flavour only: the test program links the resources.
#include "resources/ResourceIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Every lookup asks for this exact language, so a resource compiled under another language is not
// found and its test fails.
constexpr WORD englishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// The bytes of one resource of this program, in English (United States).
std::vector<BYTE> Resource(LPCWSTR type, int id)
{
    // A null module means the test program itself, which links the compiled resources.
    HRSRC found = FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id), englishUs);
    // An empty vector stands for "not found". Each test asserts non-empty before it parses.
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
    // The bytes are copied, so the vector stays valid apart from the loaded resource.
    return std::vector<BYTE>(bytes, bytes + SizeofResource(nullptr, found));
}

// Reads a template or version block field by field.
class Reader {
public:
    // Only a reference to the bytes is kept, so the vector must outlive the Reader.
    Reader(const std::vector<BYTE>& data, size_t at = 0) : data(data), at(at) {}

    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    BYTE Byte() { return Take<BYTE>(); }
    // A NUL-terminated UTF-16 string.
    std::wstring Text()
    {
        std::wstring text;
        // A read past the end yields 0, so the loop also stops on truncated data.
        for (WORD c = Word(); c; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    // A string or, after 0xFFFF, an ordinal written as "#n".
    std::wstring TextOrOrdinal()
    {
        // Peek does not advance. For the bytes FFFF 0080, the marker is consumed and the ordinal
        // 128 comes back as "#128".
        if (Peek() != 0xFFFF) return Text();
        Word();
        return L"#" + std::to_wstring(Word());
    }
    // Rounds up to the next multiple of four. For example, 26 becomes 28, and 28 stays 28.
    void AlignToDword() { at = (at + 3) & ~size_t(3); }
    size_t Offset() const { return at; }
    void Seek(size_t offset) { at = offset; }

private:
    WORD Peek() const
    {
        WORD value = 0;
        if (at + 2 <= data.size()) std::memcpy(&value, &data[at], 2);
        return value;
    }
    template <typename T>
    T Take()
    {
        // A read past the end returns zero but still advances. A short resource therefore shows up
        // as failed expectations instead of a read outside the buffer.
        T value{};
        if (at + sizeof(T) <= data.size()) std::memcpy(&value, &data[at], sizeof(T));
        at += sizeof(T);
        return value;
    }

    const std::vector<BYTE>& data;
    size_t at;
};

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The predefined classes may be stored by ordinal; window class names compare
// without regard to case.
std::wstring ClassName(const std::wstring& stored)
{
    if (stored == L"#128") return L"BUTTON";
    if (stored == L"#130") return L"STATIC";
    return Upper(stored);
}

TEST(DialogTemplate, HeaderDescribesAVisibleChildPageInEightPointMsSansSerif)
{
    std::vector<BYTE> dialog = Resource(MAKEINTRESOURCEW(5), IDD_BRIVO_PAGE);  // RT_DIALOG
    ASSERT_FALSE(dialog.empty());
    Reader r(dialog);
    EXPECT_EQ(r.Word(), 1);             // DIALOGEX version
    EXPECT_EQ(r.Word(), 0xFFFF);        // extended template signature
    EXPECT_EQ(r.Dword(), 0u);           // help id
    EXPECT_EQ(r.Dword(), 0x00010000u);  // WS_EX_CONTROLPARENT
    EXPECT_EQ(r.Dword(), 0x50000040u);  // WS_CHILD | WS_VISIBLE | DS_SETFONT
    // The control count is 10, followed by the page's x, y, width and height in dialog units.
    EXPECT_EQ(r.Word(), 10);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 273);
    EXPECT_EQ(r.Short(), 148);
    EXPECT_EQ(r.TextOrOrdinal(), L"");  // no menu
    EXPECT_EQ(r.TextOrOrdinal(), L"");  // no window class
    EXPECT_EQ(r.Text(), L"");           // empty caption
    EXPECT_EQ(r.Word(), 8);             // points
    EXPECT_EQ(r.Word(), 0);             // weight
    EXPECT_EQ(r.Byte(), 0);             // not italic
    EXPECT_EQ(r.Byte(), 1);             // character set
    EXPECT_EQ(r.Text(), L"MS Sans Serif");
}

TEST(DialogTemplate, HoldsTheTenControlsInOrder)
{
    struct Control {
        DWORD id;
        const wchar_t* className;
        const wchar_t* text;
        short x, y, cx, cy;
        DWORD style;
        DWORD exStyle;
    };
    const Control expected[] = {
        {1000, L"BUTTON", L"Bypass", 107, 99, 34, 11, 0x50011003, 0x20},
        {1001, L"BUTTON", L"Connect", 16, 69, 36, 10, 0x50011003, 0x20},
        {1002, L"BUTTON", L"Connect", 107, 70, 37, 10, 0x50011003, 0x20},
        {1003, L"BUTTON", L"Web Site", 15, 104, 32, 11, 0x50010000, 0x20},
        {1004, L"MSCTLS_TRACKBAR32", L"Slider1", 85, 16, 75, 12, 0x50010018, 0x20},
        {1005, L"MSCTLS_TRACKBAR32", L"Slider2", 85, 44, 75, 12, 0x50010018, 0x20},
        {1006, L"MSCTLS_TRACKBAR32", L"Slider3", 13, 14, 12, 51, 0x5001001a, 0x20},
        {1007, L"MSCTLS_TRACKBAR32", L"Slider4", 39, 14, 12, 51, 0x5001001a, 0x20},
        {1012, L"BUTTON", L"Button1", 184, 5, 17, 16, 0x50010040, 0x20},
        {1017, L"STATIC", L"#204", 0, 0, 273, 148, 0x5000000e, 0},
    };
    std::vector<BYTE> dialog = Resource(MAKEINTRESOURCEW(5), IDD_BRIVO_PAGE);
    ASSERT_FALSE(dialog.empty());
    // The fixed header is 26 bytes: two words, three dwords, one count word and four shorts, that
    // is 2+2+4+4+4+2+8.
    Reader r(dialog, 26);  // past the fixed header
    r.TextOrOrdinal();
    r.TextOrOrdinal();
    r.Text();
    // The 6 bytes skipped are two words and two bytes: 2+2+1+1.
    r.Seek(r.Offset() + 6);  // point size, weight, italic, character set
    r.Text();
    for (const Control& c : expected) {
        // Each control entry starts on a four-byte boundary after the previous entry's
        // variable-length strings.
        r.AlignToDword();
        SCOPED_TRACE(c.id);
        EXPECT_EQ(r.Dword(), 0u);  // help id
        EXPECT_EQ(r.Dword(), c.exStyle);
        EXPECT_EQ(r.Dword(), c.style);
        EXPECT_EQ(r.Short(), c.x);
        EXPECT_EQ(r.Short(), c.y);
        EXPECT_EQ(r.Short(), c.cx);
        EXPECT_EQ(r.Short(), c.cy);
        EXPECT_EQ(r.Dword(), c.id);
        // The class name may be stored as an ordinal or in any case. ClassName maps both forms to
        // the upper-case names in the table.
        EXPECT_EQ(ClassName(r.TextOrOrdinal()), c.className);
        // A text stored as an ordinal compares as its "#n" form, as with "#204" for the last
        // control.
        EXPECT_EQ(r.TextOrOrdinal(), c.text);
        EXPECT_EQ(r.Word(), 0);  // no creation data
    }
    r.AlignToDword();
    // Landing on the size rounded up to four proves that no bytes or further controls follow the
    // tenth control.
    EXPECT_EQ(r.Offset(), (dialog.size() + 3) & ~size_t(3));
}

TEST(SkinBitmap, IsA24BitPictureOfThePageSize)
{
    std::vector<BYTE> bitmap = Resource(MAKEINTRESOURCEW(2), IDB_BRIVO_SKIN);  // RT_BITMAP
    ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, bitmap.data(), sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 410);
    EXPECT_EQ(header.biHeight, 241);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header.biXPelsPerMeter, 2834);
    EXPECT_EQ(header.biYPelsPerMeter, 2834);
    EXPECT_EQ(header.biClrUsed, 0u);
    // Rows of 410 * 3 = 1230 bytes padded to 1232.
    EXPECT_EQ(bitmap.size(), 40u + 1232u * 241u);
}

TEST(IconGroup, HoldsThirtyTwoPixelImagesInSixteenAndTwoHundredFiftySixColours)
{
    std::vector<BYTE> group = Resource(MAKEINTRESOURCEW(14), IDI_BRIVO_ICON);  // RT_GROUP_ICON
    ASSERT_FALSE(group.empty());
    Reader r(group);
    // The group header is a reserved word of 0, a resource type of 1, and an image count, asserted
    // to be 2 so that the loop reads exactly two entries.
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 1);
    ASSERT_EQ(r.Word(), 2);
    const int bits[] = {4, 8};
    for (int bitCount : bits) {
        SCOPED_TRACE(bitCount);
        EXPECT_EQ(r.Byte(), 32);
        EXPECT_EQ(r.Byte(), 32);
        // The colour count byte is 16 for the four-bit image and 0 for the eight-bit one.
        EXPECT_EQ(r.Byte(), bitCount == 4 ? 16 : 0);
        r.Byte();
        r.Word();  // planes
        EXPECT_EQ(r.Word(), bitCount);
        r.Dword();  // bytes
        // The entry ends with the id of the RT_ICON resource that holds the image itself.
        WORD image = r.Word();
        std::vector<BYTE> icon = Resource(MAKEINTRESOURCEW(3), image);  // RT_ICON
        ASSERT_GE(icon.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, icon.data(), sizeof(header));
        EXPECT_EQ(header.biWidth, 32);
        EXPECT_EQ(header.biHeight, 64);  // colour image and transparency mask
        EXPECT_EQ(header.biBitCount, bitCount);
    }
    // Loading the whole group through the system confirms that the images form an icon usable at
    // 32 by 32.
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_BRIVO_ICON), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
}

TEST(StringTable, HoldsTheCaptionAndTheLibrarysTexts)
{
    struct Entry {
        UINT id;
        const wchar_t* text;
    };
    const Entry entries[] = {{1, L"Brivo"}, {2, L"Brivo"}, {3, L"Settings"}, {4, L"Brivo.hlp"}};
    for (const Entry& entry : entries) {
        wchar_t buffer[64] = {};
        // LoadStringW returns the number of characters copied, so 0 means the id has no string.
        EXPECT_GT(LoadStringW(GetModuleHandleW(nullptr), entry.id, buffer, 64), 0) << entry.id;
        EXPECT_STREQ(buffer, entry.text) << entry.id;
    }
    // The block of ids 0 to 15 is in English (United States): (1 / 16) + 1 = block 1.
    EXPECT_NE(FindResourceExW(nullptr, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), englishUs), nullptr);
}

// One node of a version block: length, value length, type, key, value, children.
struct VersionNode {
    std::wstring key;
    // valueAt, childrenAt and end are offsets from the start of the whole version resource.
    size_t valueAt = 0;
    // This is counted in WORDs when type is 1 (text) and in bytes otherwise.
    WORD valueLength = 0;
    WORD type = 0;
    size_t childrenAt = 0;
    size_t end = 0;
};

VersionNode ReadNode(const std::vector<BYTE>& data, size_t at)
{
    Reader r(data, at);
    VersionNode node;
    WORD length = r.Word();
    node.valueLength = r.Word();
    node.type = r.Word();
    node.key = r.Text();
    r.AlignToDword();
    node.valueAt = r.Offset();
    // For text, the length counts UTF-16 units. For example, a valueLength of 6 skips 12 bytes.
    size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
    r.Seek(node.valueAt + valueBytes);
    r.AlignToDword();
    node.childrenAt = r.Offset();
    // end is not aligned; Children rounds it up before reading the next sibling.
    node.end = at + length;
    return node;
}

std::vector<VersionNode> Children(const std::vector<BYTE>& data, const VersionNode& parent)
{
    std::vector<VersionNode> children;
    // at + 6 checks that the three header words of a child fit inside the parent.
    for (size_t at = parent.childrenAt; at + 6 <= parent.end && at < data.size();) {
        VersionNode child = ReadNode(data, at);
        // A zero or corrupt length would leave the position unchanged; breaking here prevents an
        // endless loop.
        if (child.end <= at) break;
        children.push_back(child);
        // The next sibling begins at the aligned end. For example, an end of 0x5A gives 0x5C.
        at = (child.end + 3) & ~size_t(3);
    }
    return children;
}

TEST(VersionBlock, FixedFieldsDescribeA32BitLibraryVersion1001)
{
    std::vector<BYTE> version = Resource(MAKEINTRESOURCEW(16), 1);  // RT_VERSION
    ASSERT_FALSE(version.empty());
    VersionNode root = ReadNode(version, 0);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    // The root's value must be exactly one VS_FIXEDFILEINFO, 52 bytes, before it is copied out.
    ASSERT_EQ(root.valueLength, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, &version[root.valueAt], sizeof(fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);  // .0.1
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 4u);    // 32-bit Windows
    EXPECT_EQ(fixed.dwFileType, 2u);  // dynamic-link library
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
}

TEST(VersionBlock, StringTableListsItsKeysInOrderWithTranslation)
{
    std::vector<BYTE> version = Resource(MAKEINTRESOURCEW(16), 1);
    ASSERT_FALSE(version.empty());
    std::vector<VersionNode> blocks = Children(version, ReadNode(version, 0));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].key, L"StringFileInfo");
    EXPECT_EQ(blocks[1].key, L"VarFileInfo");

    std::vector<VersionNode> tables = Children(version, blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    // The table key must match the Translation words checked at the end: 0x0409 and 0x04e4.
    EXPECT_EQ(tables[0].key, L"040904e4");
    struct Value {
        const wchar_t* key;
        const wchar_t* text;  // null: the maker's own value, any text
    };
    const Value expected[] = {
        {L"Comments", L""},
        {L"CompanyName", nullptr},
        {L"FileDescription", L"Halvex_Brivo DLL"},
        {L"FileVersion", L"1, 2, 0, 1"},
        {L"InternalName", L"Brivo"},
        {L"LegalCopyright", nullptr},
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"Brivo.DLL"},
        {L"PrivateBuild", L""},
        {L"ProductName", L"Halvex_Brivo Dynamic Link Library"},
        {L"ProductVersion", L"1, 0, 0, 1"},
        {L"SpecialBuild", L""},
    };
    std::vector<VersionNode> values = Children(version, tables[0]);
    ASSERT_EQ(values.size(), std::size(expected));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].key, expected[i].key) << i;
        Reader r(version, values[i].valueAt);
        // With no value, valueAt already points past the node, so nothing is read there.
        std::wstring text = values[i].valueLength ? r.Text() : L"";
        // A null expectation accepts any non-empty text.
        if (expected[i].text) EXPECT_EQ(text, expected[i].text) << i;
        else EXPECT_FALSE(text.empty()) << i;
    }

    std::vector<VersionNode> vars = Children(version, blocks[1]);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].key, L"Translation");
    // Four bytes hold exactly one language word and one code-page word.
    ASSERT_EQ(vars[0].valueLength, 4u);
    Reader r(version, vars[0].valueAt);
    EXPECT_EQ(r.Word(), 0x0409);
    EXPECT_EQ(r.Word(), 0x04e4);
}

}  // namespace
