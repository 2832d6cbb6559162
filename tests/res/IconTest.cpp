/*
 * Checks the application icon at two levels: the group directory must list nine images with given
 * sizes and depths, and each image, looked up by its id, must have a matching bitmap header and
 * decode to pixels. One table supplies the expectations for both, in directory order.
 */
#include <gtest/gtest.h>

#include "Embedded.h"
#include "resource.h"

namespace {

struct ImageCase {
    std::uint16_t id;
    std::uint8_t size;
    std::uint16_t bitCount;
    std::uint8_t colorCount;
    std::uint32_t bytes;
};

// Icon 3 shows how the byte count comes about: 40 for the header, 16 * 4 for the colours, 16 rows
// of 8 and 16 mask rows of 4 give 296. colorCount is a single byte, so 256 colours cannot be
// stored and it is 0 from 8 bits up.
const ImageCase kImages[] = {
    {1, 48, 4, 16, 1640}, {2, 32, 4, 16, 744},  {3, 16, 4, 16, 296},
    {4, 48, 8, 0, 3752},  {5, 32, 8, 0, 2216},  {6, 16, 8, 0, 1384},
    {7, 48, 24, 0, 7336}, {8, 32, 24, 0, 3240}, {9, 16, 24, 0, 872},
};

// at + 3 must lie inside b. The top byte is cast before the shift because 0x80 or more shifted
// left by 24 does not fit in an int.
std::uint32_t U32At(win::Bytes b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(AppIcon, GroupListsNineImagesInOrder)
{
    win::Bytes data = restest::Embedded(RT_GROUP_ICON_ID, IDI_APP_ICON);
    EXPECT_EQ(data.size(), 132u);
    std::optional<win::IconGroup> group = win::ParseIconGroup(data);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->reserved, 0);
    EXPECT_EQ(group->type, 1);
    ASSERT_EQ(group->entries.size(), std::size(kImages));
    for (std::size_t i = 0; i < group->entries.size(); ++i) {
        SCOPED_TRACE(i);
        const win::IconGroupEntry& e = group->entries[i];
        const ImageCase& want = kImages[i];
        EXPECT_EQ(e.id, want.id);
        EXPECT_EQ(e.width, want.size);
        EXPECT_EQ(e.height, want.size);
        EXPECT_EQ(e.colorCount, want.colorCount);
        EXPECT_EQ(e.reserved, 0);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bitCount, want.bitCount);
        EXPECT_EQ(e.bytesInRes, want.bytes);
    }
}

class AppIconImage : public testing::TestWithParam<ImageCase> {};

TEST_P(AppIconImage, IsAnUncompressedBitmapThatDecodes)
{
    const ImageCase& want = GetParam();
    win::Bytes data = restest::Embedded(RT_ICON_ID, want.id);
    ASSERT_EQ(data.size(), want.bytes);
    ASSERT_GE(data.size(), 40u);
    EXPECT_EQ(U32At(data, 0), 40u);                   // BITMAPINFOHEADER
    EXPECT_EQ(U32At(data, 4), want.size);
    EXPECT_EQ(U32At(data, 8), 2u * want.size);        // colour bitmap and mask
    EXPECT_EQ(data[12] | data[13] << 8, 1);           // planes
    EXPECT_EQ(data[14] | data[15] << 8, want.bitCount);
    EXPECT_EQ(U32At(data, 16), 0u);                   // no compression

    std::optional<win::IconImage> image = win::DecodeIconImage(data);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, want.size);
    EXPECT_EQ(image->height, want.size);
    EXPECT_EQ(image->bitCount, want.bitCount);
    ASSERT_EQ(image->argb.size(), std::size_t{want.size} * want.size);
    // The rounded square leaves the corners clear and fills the middle.
    const auto at = [&](int x, int y) { return image->argb[static_cast<std::size_t>(y * want.size + x)]; };
    // Alpha is the top byte of each pixel: 0 is clear, 0xFF opaque.
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    EXPECT_EQ(at(want.size - 1, want.size - 1) >> 24, 0u);
    EXPECT_EQ(at(want.size / 2, want.size - 3) >> 24, 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(Program, AppIconImage, testing::ValuesIn(kImages),
                         [](const auto& info) {
                             // std::to_string prints the 8-bit size as a number, where streaming
                             // it would give a character. Size and depth together are unique, as
                             // gtest names must be.
                             return std::to_string(info.param.size) + "px" +
                                    std::to_string(info.param.bitCount) + "bpp";
                         });
