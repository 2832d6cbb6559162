/*
 * Checks that the embedded main dialog parses to exactly the expected header and 17 controls. The
 * template is parsed once, on first use, and the tests that need it read that shared copy. The
 * control test runs once per row of an expectation table and matches row to item by index, so the
 * table must keep the template's order. Other tests pin the style constants to their stored
 * numbers and check rules that hold across the controls.
 */
#include <gtest/gtest.h>

#include "Embedded.h"
#include "resource.h"

namespace {

const win::DialogTemplate& MainDialog()
{
    // A failed parse is reported only in the test that gets here first. The empty template
    // returned then makes the header and control tests fail on their own checks instead of
    // throwing.
    static const win::DialogTemplate t = [] {
        std::optional<win::DialogTemplate> parsed =
            win::ParseDialogTemplate(restest::Embedded(RT_DIALOG_ID, IDD_MAIN_DIALOG));
        EXPECT_TRUE(parsed.has_value());
        return parsed.value_or(win::DialogTemplate{});
    }();
    return t;
}

constexpr std::uint32_t kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER;
constexpr std::uint32_t kBorderedLabel = kLabel | WS_BORDER;
constexpr std::uint32_t kPortBox = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT;
constexpr std::uint32_t kEntryBox = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr std::uint32_t kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Expected values for one control. Positions and sizes are in dialog units, not pixels, and the
// labels all share the id 0xFFFF.
struct Control {
    std::uint16_t windowClass;
    std::uint16_t id;
    std::u16string text;
    std::int16_t x, y, cx, cy;
    std::uint32_t style;
};

const Control kControls[] = {
    {CLS_STATIC, 0xFFFF, u"Com Port", 8, 41, 42, 15, kLabel},
    {CLS_STATIC, 0xFFFF, u"Address", 11, 86, 32, 11, kLabel},
    {CLS_STATIC, 0xFFFF, u"Bau rate", 10, 64, 37, 15, kLabel},
    {CLS_STATIC, 0xFFFF, u"Step 2\uFF1Ainput total DO and write channel and press button to read data", 166, 9, 114, 26, kLabel},
    {CLS_COMBOBOX, IDC_COMBO_PORT, u"", 57, 38, 67, 61, kPortBox},
    {CLS_EDIT, IDC_EDIT_ADDRESS, u"", 57, 84, 66, 14, kEntryBox},
    {CLS_EDIT, IDC_EDIT_BAUD, u"", 57, 62, 66, 14, kEntryBox},
    {CLS_BUTTON, IDC_BUTTON_OPEN, u"Open COM", 18, 106, 50, 14, kButton},
    {CLS_BUTTON, IDC_BUTTON_CLOSE, u"Close COM", 80, 106, 50, 14, kButton},
    {CLS_STATIC, 0xFFFF, u"Step 1\uFF1A Select com port and input address, baud rate to open com port", 15, 9, 114, 26, kLabel},
    {CLS_EDIT, IDC_EDIT_TOTAL_DO, u"", 231, 59, 56, 14, kEntryBox},
    {CLS_EDIT, IDC_EDIT_WRITE_CHANNEL, u"", 231, 84, 57, 14, kEntryBox},
    {CLS_STATIC, 0xFFFF, u"Total DO Channels", 159, 62, 68, 11, kLabel},
    {CLS_STATIC, 0xFFFF, u"Write Channel", 153, 86, 68, 11, kLabel},
    {CLS_BUTTON, IDC_BUTTON_ON, u"On", 172, 106, 50, 14, kButton},
    {CLS_BUTTON, IDC_BUTTON_OFF, u"Off", 234, 106, 50, 14, kButton},
    {CLS_STATIC, 0xFFFF, u"Note\uFF1AStart from Channel \"0\"", 168, 39, 114, 11, kBorderedLabel},
};

}  // namespace

TEST(MainDialogTemplate, Header)
{
    const win::DialogTemplate& t = MainDialog();
    EXPECT_EQ(t.style, 0x90C800C8u);
    EXPECT_EQ(t.style, static_cast<std::uint32_t>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                                  DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS));
    EXPECT_EQ(t.style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN), 0u);
    EXPECT_EQ(t.exStyle, 0x80040000u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 299);
    EXPECT_EQ(t.cy, 126);
    EXPECT_EQ(t.menu, win::NameOrId{}) << "no menu";
    EXPECT_EQ(t.windowClass, win::NameOrId{}) << "the platform's dialog class";
    EXPECT_EQ(t.caption, u"Arvolt");
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.faceName, u"MS Shell Dlg");
    EXPECT_EQ(t.items.size(), 17u);
}

class MainDialogControl : public testing::TestWithParam<std::size_t> {};

TEST_P(MainDialogControl, MatchesTheTable)
{
    const std::size_t index = GetParam();
    const win::DialogTemplate& t = MainDialog();
    // Must stop the test on a short item list, since the lookup below indexes without a bounds
    // check.
    ASSERT_LT(index, t.items.size());
    const win::DialogItem& item = t.items[index];
    const Control& want = kControls[index];
    EXPECT_TRUE(item.windowClass.isId);
    EXPECT_EQ(item.windowClass.id, want.windowClass);
    EXPECT_EQ(item.id, want.id);
    EXPECT_FALSE(item.text.isId);
    EXPECT_EQ(item.text.name, want.text);
    EXPECT_EQ(item.x, want.x);
    EXPECT_EQ(item.y, want.y);
    EXPECT_EQ(item.cx, want.cx);
    EXPECT_EQ(item.cy, want.cy);
    EXPECT_EQ(item.style, want.style) << std::hex << item.style;
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_TRUE(item.creationData.empty());
}

// The range is half open, so indices 0 to 16 run, and a new table row gets its test without a
// change here.
INSTANTIATE_TEST_SUITE_P(InTemplateOrder, MainDialogControl,
                         testing::Range<std::size_t>(0, std::size(kControls)));

TEST(MainDialogTemplate, StyleSetsHaveTheirStoredValues)
{
    EXPECT_EQ(kLabel, 0x50020001u);
    EXPECT_EQ(kBorderedLabel, 0x50820001u);
    EXPECT_EQ(kPortBox, 0x50210102u);
    // ES_LEFT is 0 and adds no bit: 0x50000000 for child and visible, 0x800000 border, 0x10000 tab
    // stop, 0x80 auto-scroll.
    EXPECT_EQ(kEntryBox, 0x50810080u);
    EXPECT_EQ(kButton, 0x50010000u);
}

TEST(MainDialogTemplate, NoControlIsDefaultDisabledOrReservedId)
{
    for (const win::DialogItem& item : MainDialog().items) {
        EXPECT_EQ(item.style & WS_DISABLED, 0u);
        EXPECT_NE(item.id, 1008);
        // The dialog manager sends IDOK on Enter when there is no default button and IDCANCEL on
        // Escape, so a control with either id would share its command with a key.
        EXPECT_NE(item.id, IDOK);
        EXPECT_NE(item.id, IDCANCEL);
        // BS_DEFPUSHBUTTON is 1, the same bit as SS_CENTER, so the check would fail on the centred
        // labels if it were not limited to buttons.
        if (item.windowClass.id == CLS_BUTTON) {
            EXPECT_EQ(item.style & BS_DEFPUSHBUTTON, 0u);
        }
        EXPECT_EQ(item.text.name.find(u'&'), std::u16string::npos) << "no mnemonics";
    }
}
