/*
 * Feeds damaged resource data to the win parsers and expects a failed parse, except where the
 * damaged bytes still form a shorter valid input. The damage is of three kinds: cuts at each
 * shorter length, real resources with chosen bytes changed, and inputs of zero or two bytes.
 * Wrappers give the parsers one bool-returning shape, so tables of cases can drive shared test
 * bodies. The inputs are the resources linked into the binary, and the offsets in the tables hold
 * only for those.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ByteBuilder.h"
#include "Embedded.h"
#include "resource.h"

// The embedded .res as linked, to cut and corrupt it.
extern "C" const std::uint8_t arvolt_res_begin[];
extern "C" const std::uint8_t arvolt_res_end[];

namespace {

using Parser = std::function<bool(win::Bytes)>;

// The parsers return optionals of different types; reducing them to success or failure lets one
// std::function type hold them.
bool ParsesTemplate(win::Bytes b) { return win::ParseDialogTemplate(b).has_value(); }
bool ParsesDlgInit(win::Bytes b) { return win::ParseDlgInit(b).has_value(); }
bool ParsesIconGroup(win::Bytes b) { return win::ParseIconGroup(b).has_value(); }
bool DecodesIcon(win::Bytes b) { return win::DecodeIconImage(b).has_value(); }

win::Bytes ResFile()
{
    const std::uint8_t* begin = arvolt_res_begin;
    const std::uint8_t* end = arvolt_res_end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::vector<std::uint8_t> Copy(win::Bytes b) { return {b.begin(), b.end()}; }

// Each parse gets a heap copy of exactly the bytes it may read, so that a
// read past the end is caught by the address sanitizer.
bool ParseExact(const Parser& parse, win::Bytes full, std::size_t length)
{
    // length must not exceed full.size(). The vector outlives the parse call and only a bool is
    // returned, so no view into it survives.
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    return parse(win::Bytes(cut.data(), cut.size()));
}

struct TruncationCase {
    const char* name;
    std::uint16_t type, id;
    Parser parse;
};

class EveryTruncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(EveryTruncation, IsReportedAsFailure)
{
    win::Bytes full = restest::Embedded(GetParam().type, GetParam().id);
    ASSERT_FALSE(full.empty());
    // Without this check, a parser that rejects everything would pass the loop below.
    EXPECT_TRUE(ParseExact(GetParam().parse, full, full.size())) << "the whole resource parses";
    // Stops short of full.size(), which must succeed. For the 71-byte port list, n = 69 drops the
    // closing zero and n = 70 leaves half of it.
    for (std::size_t n = 0; n < full.size(); ++n) {
        EXPECT_FALSE(ParseExact(GetParam().parse, full, n)) << "cut to " << n << " bytes";
    }
}

std::vector<TruncationCase> TruncationCases()
{
    std::vector<TruncationCase> cases = {
        {"DialogTemplate", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate},
        {"PortList", RT_DLGINIT_ID, IDD_MAIN_DIALOG, ParsesDlgInit},
        {"IconGroup", RT_GROUP_ICON_ID, IDI_APP_ICON, ParsesIconGroup},
    };
    static const char* const images[] = {"Icon1", "Icon2", "Icon3", "Icon4", "Icon5",
                                         "Icon6", "Icon7", "Icon8", "Icon9"};
    for (std::uint16_t id = 1; id <= 9; ++id) {
        cases.push_back({images[id - 1], RT_ICON_ID, id, DecodesIcon});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Program, EveryTruncation, testing::ValuesIn(TruncationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResFileTruncation, FailsUnlessCutBetweenEntries)
{
    win::Bytes full = ResFile();
    std::optional<win::ResourceTable> whole = win::ResourceTable::Parse(full);
    ASSERT_TRUE(whole.has_value());
    // Where each entry ends, its padding included: a file cut there is a
    // shorter valid file.
    std::map<std::size_t, std::size_t> boundaries = {{32, 0}};
    for (std::size_t i = 0; i < whole->Entries().size(); ++i) {
        const win::ResourceEntry& e = whole->Entries()[i];
        // Relies on the entry's data pointing into full, which makes the pointer difference a file
        // offset.
        const std::size_t end = static_cast<std::size_t>(e.data.data() - full.data()) + e.data.size();
        // Rounds up to a multiple of 4, so an end of 71 becomes 72, and stores how many entries a
        // file of that length holds. The initial {32, 0} is a file with only the leading empty
        // entry.
        boundaries[(end + 3) & ~std::size_t{3}] = i + 1;
    }
    ASSERT_EQ(boundaries.rbegin()->first, full.size());
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        std::optional<win::ResourceTable> t = win::ResourceTable::Parse(win::Bytes(cut.data(), n));
        // Only an exact match counts: a cut inside an entry or its padding has no key and must
        // fail, as must n = 0.
        auto b = boundaries.find(n);
        if (b == boundaries.end()) {
            EXPECT_FALSE(t.has_value()) << "cut to " << n << " bytes";
        } else {
            ASSERT_TRUE(t.has_value()) << "cut to " << n << " bytes";
            EXPECT_EQ(t->Entries().size(), b->second);
        }
    }
}

// A real resource with one field overwritten.
struct CorruptionCase {
    const char* name;
    std::uint16_t type, id;   // type 0: the whole .res
    Parser parse;
    std::function<void(restest::ByteBuilder&)> corrupt;
};

class Corruption : public testing::TestWithParam<CorruptionCase> {};

TEST_P(Corruption, IsReportedAsFailure)
{
    const CorruptionCase& c = GetParam();
    // Type 0 selects the whole file and leaves id unused. The builder gets its own copy, so the
    // linked bytes stay unchanged.
    restest::ByteBuilder b{c.type == 0 ? Copy(ResFile()) : Copy(restest::Embedded(c.type, c.id))};
    ASSERT_FALSE(b.bytes.empty());
    c.corrupt(b);
    // The span is made after corrupt has run, since a resize or append there can move the vector's
    // storage.
    EXPECT_FALSE(c.parse(win::Bytes(b.bytes.data(), b.bytes.size())));
}

bool ParsesRes(win::Bytes b) { return win::ResourceTable::Parse(b).has_value(); }

constexpr std::size_t kLastItemCreationData = 1002;   // the template's last 2 bytes
// Byte offsets into the BITMAPINFOHEADER that starts an icon image. The bit count is a 16-bit
// field, the others are 32-bit, which decides between Put16 and Put32.
constexpr std::size_t kIconHeaderWidth = 4, kIconHeaderHeight = 8, kIconBitCount = 14,
                      kIconCompression = 16, kIconColorsUsed = 32;

// The template holds 17 items, so a count of 18 runs out of data; its caption starts at 22, so a
// cut at 32 keeps only "Arvol". The port list's last length sits at 60, and 7 instead of 5
// swallows the closing zero at 69. Ten group entries need 6 + 10 * 14 = 146 bytes of 132. Icon 1
// at width 64 needs 40 + 64 + 1536 + 384 = 2024 bytes of 1640, and icon 9 at 32 bits needs 1128 of
// 872. With one colour used, pixel indices above 0 have no table entry.
const CorruptionCase kCorruptions[] = {
    {"TemplateOneMoreItem", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.Put16(8, 18); }},
    {"TemplateManyItems", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.Put16(8, 0xFFFF); }},
    {"TemplateExtendedForm", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.Put32(0, 0xFFFF0001); }},
    {"TemplateCreationDataPastEnd", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.Put16(kLastItemCreationData, 200); }},
    {"TemplateCreationDataSizeOne", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.Put16(kLastItemCreationData, 1); }},
    {"TemplateCaptionUnterminated", RT_DIALOG_ID, IDD_MAIN_DIALOG, ParsesTemplate,
     [](auto& b) { b.bytes.resize(32); }},
    {"PortListLengthHuge", RT_DLGINIT_ID, IDD_MAIN_DIALOG, ParsesDlgInit,
     [](auto& b) { b.Put32(4, 0xFFFFFFFF); }},
    {"PortListLengthOverClosingZero", RT_DLGINIT_ID, IDD_MAIN_DIALOG, ParsesDlgInit,
     [](auto& b) { b.Put32(60, 7); }},
    {"PortListNoClosingZero", RT_DLGINIT_ID, IDD_MAIN_DIALOG, ParsesDlgInit,
     [](auto& b) { b.Put16(69, 0x03E9); }},
    {"IconGroupMoreEntries", RT_GROUP_ICON_ID, IDI_APP_ICON, ParsesIconGroup,
     [](auto& b) { b.Put16(4, 10); }},
    {"IconGroupCursorType", RT_GROUP_ICON_ID, IDI_APP_ICON, ParsesIconGroup,
     [](auto& b) { b.Put16(2, 2); }},
    {"IconGroupReservedSet", RT_GROUP_ICON_ID, IDI_APP_ICON, ParsesIconGroup,
     [](auto& b) { b.Put16(0, 1); }},
    {"IconWidthHuge", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconHeaderWidth, 0x7FFFFFFF); }},
    {"IconWidthZero", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconHeaderWidth, 0); }},
    {"IconWidthTooLargeForData", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconHeaderWidth, 64); }},
    {"IconHeightOdd", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconHeaderHeight, 95); }},
    {"IconHeightNegative", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconHeaderHeight, 0xFFFFFFA0); }},
    {"IconHeaderSizeHuge", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(0, 0xFFFFFFFF); }},
    {"IconHeaderSizeShort", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(0, 12); }},
    {"IconBitCountUnknown", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put16(kIconBitCount, 5); }},
    {"IconBitCountRaised", RT_ICON_ID, 9, DecodesIcon, [](auto& b) { b.Put16(kIconBitCount, 32); }},
    {"IconCompressed", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconCompression, 2); }},
    {"IconColorTableTooLong", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconColorsUsed, 17); }},
    {"IconIndexBeyondColorTable", RT_ICON_ID, 1, DecodesIcon, [](auto& b) { b.Put32(kIconColorsUsed, 1); }},
    {"ResFirstEntryNotEmpty", 0, 0, ParsesRes, [](auto& b) { b.Put32(0, 4); }},
    {"ResEntryDataHuge", 0, 0, ParsesRes, [](auto& b) { b.Put32(32, 0xFFFFFFFF); }},
    {"ResEntryDataPastEnd", 0, 0, ParsesRes, [](auto& b) { b.Put32(32, 0x00100000); }},
    {"ResHeaderSizeShort", 0, 0, ParsesRes, [](auto& b) { b.Put32(36, 8); }},
    {"ResHeaderSizeHuge", 0, 0, ParsesRes, [](auto& b) { b.Put32(36, 0xFFFFFFF0); }},
    {"ResNameUnterminated", 0, 0, ParsesRes, [](auto& b) {
         // A file of the empty entry and one header whose type name runs to the end.
         b.bytes.resize(32);
         // This second header starts at 32 and claims 64 bytes, up to 96, but the 16 bytes of name
         // end the file at 56 without a terminating zero.
         b.U32(0).U32(64);
         for (int i = 0; i < 8; ++i) {
             b.U16('A');
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Program, Corruption, testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Corruption, EmptyAndTinyInputs)
{
    const std::vector<std::uint8_t> none;
    // Two bytes are too few for the headers of the other four formats, yet they make a complete
    // dialog init list with no records. That is why ParseDlgInit is checked outside the loop.
    const std::vector<std::uint8_t> zeros(2, 0);
    for (const auto* b : {&none, &zeros}) {
        win::Bytes bytes(b->data(), b->size());
        EXPECT_FALSE(win::ResourceTable::Parse(bytes).has_value());
        EXPECT_FALSE(win::ParseDialogTemplate(bytes).has_value());
        EXPECT_FALSE(win::ParseIconGroup(bytes).has_value());
        EXPECT_FALSE(win::DecodeIconImage(bytes).has_value());
    }
    EXPECT_FALSE(win::ParseDlgInit(win::Bytes(none.data(), 0)).has_value()) << "no closing zero";
    EXPECT_TRUE(win::ParseDlgInit(win::Bytes(zeros.data(), 2)).value().empty()) << "just the closing zero";
}

}  // namespace
