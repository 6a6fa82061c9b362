// The committed skin and icon files: their formats, and the pictured wells and
// buttons lying exactly under the live controls that the page places over them.
#include "panel/PanelLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace corvane;

namespace {

std::vector<unsigned char> ReadFile(const std::string& name)
{
    std::ifstream in(std::string(BRIVO_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const std::vector<unsigned char>& d, size_t at)
{
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24;
}

std::uint16_t U16(const std::vector<unsigned char>& d, size_t at)
{
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

struct Rgb {
    int r, g, b;
};

// The skin as top-down pixels, from the bottom-up 24-bit DIB.
class Skin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file = ReadFile("skin.bmp"); }

    Rgb At(int x, int y) const
    {
        const int stride = (410 * 3 + 3) / 4 * 4;  // 1230 bytes of pixels padded to 1232
        size_t at = 54 + size_t(240 - y) * stride + size_t(x) * 3;
        return Rgb{file[at + 2], file[at + 1], file[at]};
    }
    bool Black(int x, int y) const
    {
        Rgb c = At(x, y);
        return c.r == 0 && c.g == 0 && c.b == 0;
    }

    static std::vector<unsigned char> file;
};
std::vector<unsigned char> Skin::file;

TEST_F(Skin, IsAnUncompressed24BitBitmapOfThePageSize)
{
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), 54u + 1232u * 241u);  // file size: headers plus padded rows
    EXPECT_EQ(U32(file, 10), 54u);                // pixels right after the headers: no colour table
    EXPECT_EQ(U32(file, 14), 40u);                // BITMAPINFOHEADER
    EXPECT_EQ(U32(file, 18), 410u);
    EXPECT_EQ(U32(file, 22), 241u);  // positive: bottom-up rows
    EXPECT_EQ(U16(file, 26), 1u);
    EXPECT_EQ(U16(file, 28), 24u);
    EXPECT_EQ(U32(file, 30), 0u);  // BI_RGB
    EXPECT_EQ(U32(file, 38), 2834u);
    EXPECT_EQ(U32(file, 42), 2834u);
    EXPECT_EQ(U32(file, 46), 0u);
    EXPECT_EQ(file.size(), 54u + 1232u * 241u);
}

TEST_F(Skin, BackgroundFallsFromRedToBlack)
{
    ASSERT_EQ(file.size(), 54u + 1232u * 241u);
    struct Row {
        int y;
        int red;
    };
    // 255 in the top row, 1.5 levels less per row: 255 - 1.5 * 100 = 105 at row 100.
    for (Row row : {Row{0, 255}, Row{100, 105}, Row{200, 0}}) {
        Rgb c = At(4, row.y);
        EXPECT_NEAR(c.r, row.red, 1) << "row " << row.y;
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.b, 0);
    }
}

TEST_F(Skin, EachSliderCoversTheBlackInteriorOfItsWell)
{
    ASSERT_EQ(file.size(), 54u + 1232u * 241u);
    struct Well {
        int controlId;
        int left, top, right, bottom;  // inclusive
    };
    const Well wells[] = {
        {IDC_LEFT_GAIN, 26, 28, 51, 128},
        {IDC_RIGHT_GAIN, 77, 28, 102, 128},
        {IDC_LEFT_PAN, 170, 33, 319, 56},
        {IDC_RIGHT_PAN, 170, 89, 319, 112},
    };
    for (const Well& well : wells) {
        for (int y = well.top; y <= well.bottom; ++y)
            for (int x = well.left; x <= well.right; ++x) ASSERT_TRUE(Black(x, y)) << x << "," << y;
        // The bevel around the interior is coloured.
        EXPECT_FALSE(Black(well.left - 1, well.top - 1));
        EXPECT_FALSE(Black(well.right + 1, well.bottom + 1));
        for (const ControlPlacement& p : controlPlacements) {
            if (p.controlId != well.controlId) continue;
            EXPECT_NEAR(p.x, well.left, 1) << p.controlId;
            EXPECT_NEAR(p.y, well.top, 1) << p.controlId;
            EXPECT_NEAR(p.x + p.width - 1, well.right, 1) << p.controlId;
            EXPECT_NEAR(p.y + p.height - 1, well.bottom, 1) << p.controlId;
        }
    }
}

TEST_F(Skin, ButtonPicturesLieUnderTheirButtons)
{
    ASSERT_EQ(file.size(), 54u + 1232u * 241u);
    struct Picture {
        int controlId;
        int left, top, right, bottom;  // inclusive
    };
    const Picture pictures[] = {
        {IDC_GAIN_LINK, 38, 140, 90, 157},
        {IDC_PAN_LINK, 218, 141, 271, 158},
        {IDC_BYPASS, 38, 179, 87, 195},
        {IDC_WEB_SITE, 30, 208, 94, 229},
    };
    for (const Picture& picture : pictures) {
        // A raised grey button: white top-left edge, dark bottom-right edge, grey face.
        Rgb light = At(picture.left, picture.top);
        Rgb dark = At(picture.right, picture.bottom);
        Rgb face = At(picture.left + 2, picture.top + 2);
        EXPECT_EQ(light.r, 255) << picture.controlId;
        EXPECT_LT(dark.r, 128) << picture.controlId;
        EXPECT_EQ(face.r, 192) << picture.controlId;
        EXPECT_EQ(face.g, 192) << picture.controlId;
        for (const ControlPlacement& p : controlPlacements) {
            if (p.controlId != picture.controlId) continue;
            EXPECT_LE(p.x, picture.left) << p.controlId;
            EXPECT_LE(p.y, picture.top) << p.controlId;
            EXPECT_GE(p.x + p.width - 1, picture.right) << p.controlId;
            EXPECT_GE(p.y + p.height - 1, picture.bottom) << p.controlId;
        }
    }
}

TEST_F(Skin, IconPictureSitsUnderTheAboutButton)
{
    ASSERT_EQ(file.size(), 54u + 1232u * 241u);
    // The icon's lavender edge at the middle of its left side, (369, 11 + 16).
    Rgb edge = At(369, 27);
    EXPECT_EQ(edge.r, 232);
    EXPECT_EQ(edge.g, 222);
    EXPECT_EQ(edge.b, 248);
}

// The icon file: two 32 x 32 images, 16 and 256 colours, each with its mask.
TEST(IconFile, HoldsSixteenAndTwoHundredFiftySixColourImagesWithMasks)
{
    std::vector<unsigned char> icon = ReadFile("icon.ico");
    ASSERT_GE(icon.size(), 6u + 2 * 16u);
    EXPECT_EQ(U16(icon, 0), 0u);
    EXPECT_EQ(U16(icon, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(U16(icon, 4), 2u);
    struct Image {
        int colours;  // the directory's colour count: 0 stands for 256 and more
        int bits;
        std::uint32_t bytes;
    };
    // header 40 + palette (4 bytes a colour) + colour rows (32 rows of 32 pixels)
    // + mask rows (32 rows of 32 bits = 4 bytes each).
    const Image images[] = {
        {16, 4, 40 + 16 * 4 + 32 * 16 + 32 * 4},
        {0, 8, 40 + 256 * 4 + 32 * 32 + 32 * 4},
    };
    for (int i = 0; i < 2; ++i) {
        size_t entry = 6 + 16 * size_t(i);
        EXPECT_EQ(icon[entry], 32) << i;
        EXPECT_EQ(icon[entry + 1], 32) << i;
        EXPECT_EQ(icon[entry + 2], images[i].colours) << i;
        EXPECT_EQ(U16(icon, entry + 6), images[i].bits) << i;
        ASSERT_EQ(U32(icon, entry + 8), images[i].bytes) << i;
        size_t at = U32(icon, entry + 12);
        ASSERT_LE(at + images[i].bytes, icon.size()) << i;
        EXPECT_EQ(U32(icon, at), 40u);
        EXPECT_EQ(U32(icon, at + 4), 32u);
        EXPECT_EQ(U32(icon, at + 8), 64u) << i;  // colour rows and mask rows
        EXPECT_EQ(U16(icon, at + 14), images[i].bits);
        // The mask's top row is stored last: its rounded corner is transparent,
        // and the middle row is opaque in the middle.
        size_t mask = at + images[i].bytes - 32 * 4;
        size_t topRow = mask + 31 * 4, middleRow = mask + 16 * 4;
        EXPECT_NE(icon[topRow] & 0x80, 0) << i;
        EXPECT_EQ(icon[middleRow + 2], 0) << i;
    }
}

}  // namespace
