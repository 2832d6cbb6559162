// Forms of the resource data that the program's own resources do not use,
// made by hand: they must parse to what they say.
#include <gtest/gtest.h>

#include "ByteBuilder.h"
#include "win/resources.h"
#include "windows.h"

using restest::ByteBuilder;

namespace {

win::Bytes View(const ByteBuilder& b) { return {b.bytes.data(), b.bytes.size()}; }

win::NameOrId Id(std::uint16_t id) { return {true, id, {}}; }
win::NameOrId Name(std::u16string name) { return {false, 0, std::move(name)}; }

}  // namespace

TEST(DialogTemplateForms, MenuClassOrdinalTextAndCreationData)
{
    ByteBuilder b;
    b.U32(WS_POPUP).U32(0).U16(2).U16(5).U16(6).U16(100).U16(50);   // no DS_SETFONT
    b.Ordinal(7);             // menu by id
    b.Str(u"MyDialog");       // window class by name
    b.Str(u"Title");
    // Item 1: class by name, text by ordinal (an icon for a static), 4 bytes of
    // creation data after the size word that counts itself.
    b.Align4().U32(WS_CHILD).U32(0x20).U16(1).U16(2).U16(3).U16(4).U16(10);
    b.Str(u"MyControl").Ordinal(128).U16(6).U8(1).U8(2).U8(3).U8(4);
    // Item 2: class by ordinal, empty text, no creation data.
    b.Align4().U32(WS_CHILD | WS_VISIBLE).U32(0).U16(0xFFFB).U16(0).U16(1).U16(1).U16(11);
    b.Ordinal(CLS_EDIT).Str(u"").U16(0);

    std::optional<win::DialogTemplate> t = win::ParseDialogTemplate(View(b));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->menu, Id(7));
    EXPECT_EQ(t->windowClass, Name(u"MyDialog"));
    EXPECT_EQ(t->caption, u"Title");
    EXPECT_FALSE(t->hasFont);
    EXPECT_TRUE(t->faceName.empty());
    EXPECT_EQ(t->x, 5);
    EXPECT_EQ(t->cy, 50);
    ASSERT_EQ(t->items.size(), 2u);

    const win::DialogItem& first = t->items[0];
    EXPECT_EQ(first.exStyle, 0x20u);
    EXPECT_EQ(first.id, 10);
    EXPECT_EQ(first.windowClass, Name(u"MyControl"));
    EXPECT_EQ(first.text, Id(128));
    EXPECT_EQ(first.creationData, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    const win::DialogItem& second = t->items[1];
    EXPECT_EQ(second.x, -5) << "coordinates are signed";
    EXPECT_EQ(second.windowClass, Id(CLS_EDIT));
    EXPECT_EQ(second.text, Name(u""));
    EXPECT_TRUE(second.creationData.empty());
}

TEST(DlgInitForms, RecordsAtOddOffsetsAndOtherMessages)
{
    ByteBuilder b;
    b.U16(1001).U16(0x0403).U32(3).U8('a').U8('b').U8(0);
    b.U16(1002).U16(0x1234).U32(0);
    b.U16(0);
    std::optional<std::vector<win::DlgInitRecord>> r = win::ParseDlgInit(View(b));
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].data, (std::vector<std::uint8_t>{'a', 'b', 0}));
    EXPECT_EQ((*r)[1].controlId, 1002);
    EXPECT_EQ((*r)[1].message, 0x1234);
    EXPECT_TRUE((*r)[1].data.empty());
}

namespace {

// A 2 x 2 icon image: row 0 on screen is stored last.
ByteBuilder TinyIcon(std::uint16_t bitCount, std::uint32_t colorsUsed)
{
    ByteBuilder b;
    b.U32(40).U32(2).U32(4).U16(1).U16(bitCount).U32(0).U32(0).U32(0).U32(0).U32(colorsUsed).U32(0);
    return b;
}

}  // namespace

TEST(IconImageForms, PaletteRowsBottomUpAndMask)
{
    ByteBuilder b = TinyIcon(4, 3);
    b.U32(0x000000).U32(0x0000FF).U32(0x00FF00);   // black, blue, green (BGRX)
    b.U8(0x20).U8(0).U8(0).U8(0);                  // bottom row: green, black
    b.U8(0x12).U8(0).U8(0).U8(0);                  // top row: blue, green
    b.U8(0x40).U8(0).U8(0).U8(0);                  // bottom row mask: right pixel clear
    b.U32(0);
    std::optional<win::IconImage> image = win::DecodeIconImage(View(b));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0x00000000}));
}

TEST(IconImageForms, ThirtyTwoBitsUseTheirOwnAlphaElseTheMask)
{
    for (bool ownAlpha : {true, false}) {
        SCOPED_TRACE(ownAlpha);
        ByteBuilder b = TinyIcon(32, 0);
        const std::uint32_t a = ownAlpha ? 0x80000000u : 0;
        b.U32(a | 0x112233).U32(0x445566).U32(a | 0x778899).U32(0xAABBCC);
        b.U8(0x80).U8(0).U8(0).U8(0).U32(0);   // bottom-left masked
        std::optional<win::IconImage> image = win::DecodeIconImage(View(b));
        ASSERT_TRUE(image.has_value());
        if (ownAlpha) {
            EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0x80778899, 0x00AABBCC, 0x80112233, 0x00445566}));
        } else {
            EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0xFF778899, 0xFFAABBCC, 0x00000000, 0xFF445566}));
        }
    }
}
