/*
 * Checks the program's linked resources through the module's resource table. The first test
 * compares the full set of type and id pairs, the parameterised one the byte sizes of three
 * resources, and the last which combinations of type, id and language a lookup accepts. The tests
 * only read the table, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Embedded.h"
#include "resource.h"

using restest::kLanguage;

TEST(ResourceFile, HoldsExactlyTheProgramsResourcesAllInOneLanguage)
{
    const auto& entries = win::ModuleResources().Entries();
    std::set<std::pair<int, int>> found;
    for (const win::ResourceEntry& e : entries) {
        // The ids read below mean something only for numeric types and names, so a named entry
        // ends the test here.
        ASSERT_TRUE(e.type.isId);
        ASSERT_TRUE(e.name.isId);
        EXPECT_EQ(e.language, kLanguage) << "type " << e.type.id << " id " << e.name.id;
        EXPECT_EQ(e.characteristics, 0u);
        found.emplace(e.type.id, e.name.id);
    }
    std::set<std::pair<int, int>> expected = {
        {RT_DIALOG_ID, IDD_MAIN_DIALOG}, {RT_DLGINIT_ID, IDD_MAIN_DIALOG},
        {RT_GROUP_ICON_ID, IDI_APP_ICON}, {RT_VERSION_ID, 1}};
    for (int id = 1; id <= 9; ++id) {
        expected.emplace(RT_ICON_ID, id);
    }
    EXPECT_EQ(found, expected);
    // The set drops duplicates: 14 entries with one pair repeated would still equal the 13
    // expected pairs, and only this count would differ.
    EXPECT_EQ(entries.size(), expected.size()) << "each resource exists once";
}

struct SizeCase {
    std::uint16_t type, id;
    std::size_t size;
};

class ResourceSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ResourceSize, IsAsStored)
{
    EXPECT_EQ(restest::Embedded(GetParam().type, GetParam().id).size(), GetParam().size);
}

// The icon group's 132 bytes are a 6-byte header and nine 14-byte entries, one for each icon id
// from 1 to 9.
INSTANTIATE_TEST_SUITE_P(Program, ResourceSize,
                         testing::Values(SizeCase{RT_DIALOG_ID, IDD_MAIN_DIALOG, 1004},
                                         SizeCase{RT_DLGINIT_ID, IDD_MAIN_DIALOG, 71},
                                         SizeCase{RT_GROUP_ICON_ID, IDI_APP_ICON, 132}));

TEST(ResourceFind, MatchesTypeIdAndLanguage)
{
    const win::ResourceTable& res = win::ModuleResources();
    EXPECT_NE(res.Find(RT_DIALOG_ID, IDD_MAIN_DIALOG), nullptr) << "any language";
    EXPECT_NE(res.Find(RT_DIALOG_ID, IDD_MAIN_DIALOG, kLanguage), nullptr);
    // A language that does not match gives null, with no fallback to the one that exists.
    EXPECT_EQ(res.Find(RT_DIALOG_ID, IDD_MAIN_DIALOG, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), nullptr);
    EXPECT_EQ(res.Find(RT_DIALOG_ID, IDI_APP_ICON), nullptr);
    EXPECT_EQ(res.Find(RT_GROUP_ICON_ID, IDD_MAIN_DIALOG), nullptr);
    EXPECT_EQ(res.Find(RT_ICON_ID, 10), nullptr);
}
