/*
 * Parses the version resource into a tree of blocks and checks what it says. ReadBlock turns the
 * bytes into nested Block values, Child picks a node by its key, and Text turns a value into a
 * string. Each test parses the resource anew and stops at once if that fails, so no tree is shared
 * between them.
 */
#include <gtest/gtest.h>

#include <map>

#include "Embedded.h"

namespace {

// One node of VS_VERSIONINFO: length, value length, type, key, then the
// value and the children, each DWORD-aligned from the resource's start.
struct Block {
    std::u16string key;
    bool text = false;
    win::Bytes value;
    std::vector<Block> children;
};

// Reads little-endian without a range check, so callers must know that both bytes exist.
std::uint16_t U16At(win::Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t U32At(win::Bytes b, std::size_t at) { return U16At(b, at) | static_cast<std::uint32_t>(U16At(b, at + 2)) << 16; }
// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the block at offset `at` and, by recursion, its children; one malformed child makes the
// whole result empty. For the root, the 6-byte header and the 15-character key put p at 36.
// Skipping the terminator gives 38, aligned to 40, and the 52-byte value then puts the first child
// at 92.
std::optional<Block> ReadBlock(win::Bytes all, std::size_t at)
{
    if (at + 6 > all.size()) {
        return std::nullopt;
    }
    const std::size_t length = U16At(all, at);
    const std::size_t valueLength = U16At(all, at + 2);
    Block b;
    b.text = U16At(all, at + 4) == 1;
    const std::size_t end = at + length;
    // Refusing lengths below 6 also keeps the child loop moving forward, since that loop advances
    // by each child's length.
    if (length < 6 || end > all.size()) {
        return std::nullopt;
    }
    std::size_t p = at + 6;
    for (; p + 1 < end && U16At(all, p) != 0; p += 2) {
        b.key.push_back(static_cast<char16_t>(U16At(all, p)));
    }
    p = Align4(p + 2);
    // The length field counts 16-bit characters for text and bytes otherwise, so a text length of
    // 8 covers 16 bytes.
    const std::size_t valueBytes = b.text ? valueLength * 2 : valueLength;
    if (p + valueBytes > end) {
        return std::nullopt;
    }
    b.value = all.subspan(p, valueBytes);
    for (p = Align4(p + valueBytes); p < end; p = Align4(p + U16At(all, p))) {
        // The child sees the bytes cut off at its parent's end, so it cannot reach past it. The
        // start is kept, because alignment counts from the start of the resource.
        std::optional<Block> child = ReadBlock(all.first(end), p);
        if (!child) {
            return std::nullopt;
        }
        b.children.push_back(std::move(*child));
    }
    return b;
}

// Stops at the first null character, so a stored terminator does not spoil comparisons with plain
// strings.
std::u16string Text(win::Bytes value)
{
    std::u16string s;
    for (std::size_t i = 0; i + 1 < value.size() && U16At(value, i) != 0; i += 2) {
        s.push_back(static_cast<char16_t>(U16At(value, i)));
    }
    return s;
}

// The pointer leads into b's own children and is valid only while that tree lives unchanged.
const Block* Child(const Block& b, std::u16string_view key)
{
    for (const Block& c : b.children) {
        if (c.key == key) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

TEST(VersionInfo, FixedPart)
{
    std::optional<Block> root = ReadBlock(restest::Embedded(RT_VERSION_ID, 1), 0);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->key, u"VS_VERSION_INFO");
    ASSERT_EQ(root->value.size(), 52u);
    const struct {
        std::size_t offset;
        std::uint32_t value;
        const char* field;
    } fields[] = {
        {0, 0xFEEF04BD, "signature"},
        {8, 0x00010000, "file version, high"},
        {12, 0x00000001, "file version, low"},
        {16, 0x00010000, "product version, high"},
        {20, 0x00000001, "product version, low"},
        {24, VS_FFI_FILEFLAGSMASK, "flags mask"},
        {28, VS_FF_DEBUG, "flags"},
        {32, VOS__WINDOWS32, "operating system"},
        {36, VFT_APP, "file type"},
        {40, VFT2_UNKNOWN, "file subtype"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(U32At(root->value, f.offset), f.value) << f.field;
    }
}

TEST(VersionInfo, StringTableAndTranslation)
{
    std::optional<Block> root = ReadBlock(restest::Embedded(RT_VERSION_ID, 1), 0);
    ASSERT_TRUE(root.has_value());
    const Block* strings = Child(*root, u"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u);
    const Block& table = strings->children[0];
    // The key is language 0x0409 followed by code page 0x04E4, which is 1252; the Translation
    // value below must give the same pair.
    EXPECT_EQ(table.key, u"040904e4");
    std::map<std::u16string, std::u16string> entries;
    for (const Block& e : table.children) {
        EXPECT_TRUE(e.text);
        entries[e.key] = Text(e.value);
    }
    EXPECT_EQ(entries[u"InternalName"], u"Arvolt.exe");
    EXPECT_EQ(entries[u"OriginalFilename"], u"Arvolt.exe");
    EXPECT_EQ(entries[u"FileVersion"], u"1.0.0.1");
    EXPECT_EQ(entries[u"ProductVersion"], u"1.0.0.1");
    for (const char16_t* key : {u"CompanyName", u"FileDescription", u"ProductName", u"LegalCopyright"}) {
        // A missing key yields an empty string from the map, so the search finds nothing and the
        // check fails as it should.
        EXPECT_NE(entries[key].find(u"Arvolt"), std::u16string::npos) << "names this program only";
    }

    const Block* vars = Child(*root, u"VarFileInfo");
    ASSERT_NE(vars, nullptr);
    const Block* translation = Child(*vars, u"Translation");
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->value.size(), 4u);
    EXPECT_EQ(U16At(translation->value, 0), 0x0409);
    EXPECT_EQ(U16At(translation->value, 2), 1252);
}
