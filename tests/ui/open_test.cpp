// "Open COM": the configuration text the library receives, and what each
// answer leaves in the handle and the buttons.
#include "command_testing.h"
#include "fakezel.h"

namespace {

using cmdtest::ButtonState;
using cmdtest::Handle;
using cmdtest::SetText;

// Fixture for the open tests. Resetting the fake library after the globals lets each test count
// its recorded calls from zero.
class OpenTest : public cmdtest::CommandTest {
protected:
    void SetUp() override
    {
        cmdtest::CommandTest::SetUp();
        fakezel::reset();
    }
};

// One row: the text in the two boxes and the exact bytes that the library must be given.
struct ConfigCase {
    std::string name;
    friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
    QString port;
    QString baud;
    std::string config;
};

class OpenConfig : public OpenTest, public ::testing::WithParamInterface<ConfigCase> {};

// No answer is queued for the open, because only what goes into the library is of interest here.
// Both boxes are filled before the press, since the text is put together at that moment.
TEST_P(OpenConfig, ReachesTheLibraryAsPortCommaBaud)
{
    const ConfigCase& c = GetParam();
    CDigitalOutputDlg dlg;
    dlgtest::ModalScript()
        .Then([&] {
            SetText(IDC_COMBO_PORT, c.port);
            SetText(IDC_EDIT_BAUD, c.baud);
            dlgtest::Click(IDC_BUTTON_OPEN);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, fakezel::Kind::Open);
    // Tells a null pointer apart from an empty text.
    EXPECT_FALSE(calls[0].configNull);
    EXPECT_EQ(calls[0].config, c.config);
}

// Covers both cuts and the number rules. The port keeps nine characters, so the X of "COM123456X"
// is dropped. The baud text passes through a number and is printed again: blanks and the tail of "
// 115200 baud" disappear, and text without digits becomes 0. In the long baud text, 17 zeros and
// "12" use up the 19 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenConfig,
    ::testing::Values(
        ConfigCase{"ListEntryWithColon", "COM1:", "9600", "COM1:,9600"},
        ConfigCase{"ListEntryWithoutColon", "COM5", "9600", "COM5,9600"},
        ConfigCase{"EmptyPort", "", "9600", ",9600"},
        ConfigCase{"TenCharacterPortCutToNine", "COM123456X", "9600", "COM123456,9600"},
        ConfigCase{"EmptyBaud", "COM1:", "", "COM1:,0"},
        ConfigCase{"NonNumericBaud", "COM1:", "fast", "COM1:,0"},
        ConfigCase{"NegativeBaud", "COM1:", "-9600", "COM1:,-9600"},
        ConfigCase{"BaudWithBlanksAndTail", "COM2:", "  115200 baud", "COM2:,115200"},
        // Only the first 19 characters are converted: "...0012", not "...001234".
        ConfigCase{"BaudOverNineteenCharacters", "COM1:", "000000000000000001234", "COM1:,12"},
        ConfigCase{"LongestText", "123456789", "-2147483648", "123456789,-2147483648"},
        ConfigCase{"NonAsciiPortAsUtf8", QString::fromUtf8("C\u00d6M\u20ac"), "1",
                   "C\xc3\x96M\xe2\x82\xac,1"},
        ConfigCase{"NineThreeByteCharacters", QString(9, QChar(0x20ac)), "-2147483648",
                   [] {
                       std::string s;
                       // Nine characters of 3 bytes give 27; the comma and the 11 characters of
                       // the number bring the text to 39 bytes.
                       for (int i = 0; i < 9; ++i) s += "\xe2\x82\xac";
                       return s + ",-2147483648";
                   }()}),
    dlgtest::CaseName());

TEST_F(OpenTest, FifthListEntryIsPassedWithoutAColon)
{
    CDigitalOutputDlg dlg;
    dlgtest::ModalScript()
        .Then([] {
            // The index counts from 0, so 4 is the fifth entry. Choosing it from the list, instead
            // of typing, tests the entry's own text.
            dlgtest::ControlAs<QComboBox>(IDC_COMBO_PORT)->setCurrentIndex(4);
            SetText(IDC_EDIT_BAUD, "9600");
            dlgtest::Click(IDC_BUTTON_OPEN);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].config, "COM5,9600");
}

// One row: the handle value the library answers with, the buttons it must lead to and whether the
// error box appears.
struct AnswerCase {
    std::string name;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
    std::intptr_t answer;
    cmdtest::Buttons after;
    bool box;
};

class OpenAnswer : public OpenTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(OpenAnswer, IsStoredAndSetsTheButtons)
{
    const AnswerCase& c = GetParam();
    fakezel::pushOpen(Handle(c.answer));
    CDigitalOutputDlg dlg;
    cmdtest::Box box;
    cmdtest::Buttons whileBoxUp{};
    auto script = dlgtest::ModalScript().Then([] {
        SetText(IDC_COMBO_PORT, "COM1:");
        SetText(IDC_EDIT_BAUD, "9600");
        dlgtest::Click(IDC_BUTTON_OPEN);
    });
    // Only a failed open has a box to answer, so the step is added for those rows alone.
    if (c.box) {
        script.AnswerMessageBox([&] {
            box = cmdtest::InnermostBox();
            whileBoxUp = ButtonState();
        });
    }
    cmdtest::Buttons after{};
    script.Then([&] { after = ButtonState(); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);

    // The answer is stored whatever it is, including the -1 of a failure.
    EXPECT_EQ(g_hPort, Handle(c.answer));
    EXPECT_EQ(after, c.after);
    if (c.box) {
        EXPECT_EQ(box.caption, "Ondrel");
        EXPECT_EQ(box.text, "Open Port Error");
        // The buttons already have their final state while the box is up, so they are set before
        // it is shown.
        EXPECT_EQ(whileBoxUp, c.after);
    }
    EXPECT_EQ(fakezel::calls().size(), 1u);
}

// Zero is a valid handle here, although it is also the value held before any open; the buttons
// tell the two apart. With 64-bit pointers 0xFFFFFFFF is 4294967295 and not -1, so a comparison
// cut to 32 bits would wrongly report failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAnswer,
    ::testing::Values(AnswerCase{"MinusOneFails", -1, cmdtest::kStartState, true},
                      AnswerCase{"ZeroIsAnOpenPort", 0, cmdtest::kOpenState, false},
                      AnswerCase{"AnyOtherValueIsAnOpenPort", 0x12345678, cmdtest::kOpenState, false},
                      // Only all bits set means failure.
                      AnswerCase{"Low32BitsSetIsAnOpenPort", 0xFFFFFFFF, cmdtest::kOpenState, false}),
    dlgtest::CaseName());

// A second "Open COM" while the first one's error box is up makes a new
// attempt; the state left is the last attempt's.
TEST_F(OpenTest, SecondPressWhileTheBoxIsUpMakesANewAttempt)
{
    // The first press fails and the second gets handle 7.
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushOpen(Handle(7));
    CDigitalOutputDlg dlg;
    std::size_t boxesAfterSecond = 99;
    dlgtest::ModalScript()
        .Then([] {
            SetText(IDC_COMBO_PORT, "COM1:");
            SetText(IDC_EDIT_BAUD, "9600");
            dlgtest::Click(IDC_BUTTON_OPEN);
        })
        .WaitForMessageBoxes(1)
        .Then([] { SetText(IDC_COMBO_PORT, "COM2:"); })
        .Then([&] {
            // The first box is still up, because the script has only waited for it and not
            // answered it. The second open succeeds and adds no box, so the count stays at 1.
            dlgtest::Click(IDC_BUTTON_OPEN);
            boxesAfterSecond = dlgtest::MessageBoxes().size();
        })
        .Then([] { dlgtest::DismissMessageBox(); })
        .WaitUntil(cmdtest::NoBoxUp, "no box up")
        .Then([] {
            // Checked after the first press has returned from its box: it must not put the buttons
            // back to the state of its own failure.
            EXPECT_EQ(ButtonState(), cmdtest::kOpenState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].config, "COM1:,9600");
    EXPECT_EQ(calls[1].config, "COM2:,9600");
    EXPECT_EQ(boxesAfterSecond, 1u);
    EXPECT_EQ(g_hPort, Handle(7));
}

// A press after a failed open overwrites -1; after a successful close it
// overwrites the closed handle without closing anything.
TEST_F(OpenTest, EveryPressReplacesTheHandleAndNeverCloses)
{
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushOpen(Handle(3));
    fakezel::pushClose(1);
    fakezel::pushOpen(Handle(4));
    CDigitalOutputDlg dlg;
    // Collects the handle after each press, so the whole sequence can be compared at once.
    std::vector<HANDLE> handles;
    dlgtest::ModalScript()
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .AnswerMessageBox()
        .Then([&] {
            handles.push_back(g_hPort);
            dlgtest::Click(IDC_BUTTON_OPEN);
            handles.push_back(g_hPort);
            dlgtest::Click(IDC_BUTTON_CLOSE);
            // A successful close does not clear the handle, so 3 is expected a second time.
            handles.push_back(g_hPort);
            dlgtest::Click(IDC_BUTTON_OPEN);
            handles.push_back(g_hPort);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(handles, (std::vector<HANDLE>{INVALID_HANDLE_VALUE, Handle(3), Handle(3), Handle(4)}));
    const auto calls = fakezel::calls();
    // Two opens, the requested close, then the last open. A close made by an open itself would
    // raise this count.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].kind, fakezel::Kind::Close);
    EXPECT_EQ(calls[3].kind, fakezel::Kind::Open);
}

}  // namespace
