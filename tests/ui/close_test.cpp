// "Close COM": each start state and answer to the buttons, the handle and the
// message after it, and what a successful close leaves possible.
#include "command_testing.h"
#include "fakezel.h"

namespace {

using cmdtest::Buttons;
using cmdtest::ButtonState;
using cmdtest::Handle;

// Fixture for the close tests. The base class puts the globals back first, then the fake library
// is reset, because the tests compare recorded calls by count and position.
class CloseTest : public cmdtest::CommandTest {
protected:
    void SetUp() override
    {
        cmdtest::CommandTest::SetUp();
        fakezel::reset();
    }
};

// How the dialog got to the state in which "Close COM" is pressed.
enum class Before { NoOpenAttempt, OnlyFailedOpens, Open };

// One row: how the dialog got here, what the library answers to the close, and what must be left
// behind.
struct CloseCase {
    std::string name;
    // The test framework finds this by argument lookup and prints the row's name in place of its
    // raw bytes.
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
    Before before;
    BOOL answer;
    Buttons after;
    std::intptr_t handle;  // given to the library and left in g_hPort
    bool box;
};

// Takes the parameter interface alone, since the fixture already brings the framework's test base
// class.
class CloseAnswer : public CloseTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseAnswer, LeavesTheStateOfTheTable)
{
    const CloseCase& c = GetParam();
    CDigitalOutputDlg dlg;
    // The steps are only collected here and take effect in Run, so the variables they capture by
    // reference must outlive that call.
    auto script = dlgtest::ModalScript();
    if (c.before == Before::OnlyFailedOpens) {
        fakezel::pushOpen(INVALID_HANDLE_VALUE);
        script.Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
            .AnswerMessageBox();
    } else if (c.before == Before::Open) {
        // A successful open shows no box, so this branch adds no step to answer one.
        fakezel::pushOpen(Handle(c.handle));
        script.Then([] { dlgtest::Click(IDC_BUTTON_OPEN); });
    }
    fakezel::pushClose(c.answer);
    cmdtest::Box box;
    script.Then([] { dlgtest::Click(IDC_BUTTON_CLOSE); });
    // The script has to match the expected outcome: a failed close needs its box answered before
    // later steps go on, while after a successful one an ordinary step looks for a box and should
    // find none.
    if (c.box) {
        script.AnswerMessageBox([&] { box = cmdtest::InnermostBox(); });
    } else {
        script.Then([&] { box = cmdtest::InnermostBox(); });
    }
    Buttons after{};
    script.Then([&] { after = ButtonState(); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);

    EXPECT_EQ(after, c.after);
    EXPECT_EQ(g_hPort, Handle(c.handle));
    if (c.box) {
        EXPECT_EQ(box.caption, "Ondrel");
        EXPECT_EQ(box.text, "Close Port Error");
    } else {
        EXPECT_EQ(box.text, "");
    }
    const auto calls = fakezel::calls();
    ASSERT_FALSE(calls.empty());
    // The close is looked up from the end because an open attempt may or may not precede it.
    EXPECT_EQ(calls.back().kind, fakezel::Kind::Close);
    EXPECT_EQ(calls.back().handle, Handle(c.handle));
}

// The two high-bit rows separate a low-byte test from a plain non-zero test: 0x100 is non-zero,
// but its low byte is 0, so it counts as failure. 0x1FF has the low byte 0xFF and counts as
// success. A handle of -1 is what a failed open left behind.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseAnswer,
    ::testing::Values(
        CloseCase{"NoOpenAttemptFails", Before::NoOpenAttempt, 0, cmdtest::kStartState, 0, true},
        CloseCase{"NoOpenAttemptSucceeds", Before::NoOpenAttempt, 1, cmdtest::kClosedState, 0, false},
        CloseCase{"FailedOpensFail", Before::OnlyFailedOpens, 0, cmdtest::kStartState, -1, true},
        CloseCase{"FailedOpensSucceed", Before::OnlyFailedOpens, 1, cmdtest::kClosedState, -1, false},
        CloseCase{"OpenFails", Before::Open, 0, cmdtest::kOpenState, 5, true},
        CloseCase{"OpenSucceeds", Before::Open, 1, cmdtest::kClosedState, 5, false},
        // Only the low byte of the answer counts.
        CloseCase{"OpenHighBitsOnlyFails", Before::Open, 0x100, cmdtest::kOpenState, 5, true},
        CloseCase{"OpenLowByteAllSetSucceeds", Before::Open, 0x1FF, cmdtest::kClosedState, 5, false}),
    dlgtest::CaseName());

// A failed close pressed again hands the library the same value and shows
// the message again.
TEST_F(CloseTest, FailedCloseCanBeRepeated)
{
    fakezel::pushOpen(Handle(6));
    fakezel::pushClose(0);
    fakezel::pushClose(0);
    CDigitalOutputDlg dlg;
    // Each callback adds 1 only if the box carries the expected text, so a box with other text
    // leaves the sum short of 2.
    int boxesSeen = 0;
    dlgtest::ModalScript()
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .Then([] { dlgtest::Click(IDC_BUTTON_CLOSE); })
        .AnswerMessageBox([&] { boxesSeen += cmdtest::InnermostBox().text == "Close Port Error"; })
        .Then([] { dlgtest::Click(IDC_BUTTON_CLOSE); })
        .AnswerMessageBox([&] { boxesSeen += cmdtest::InnermostBox().text == "Close Port Error"; })
        .Then([] {
            EXPECT_EQ(ButtonState(), cmdtest::kOpenState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    EXPECT_EQ(boxesSeen, 2);
    const auto calls = fakezel::calls();
    // One open, then two closes at indexes 1 and 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].handle, Handle(6));
    EXPECT_EQ(calls[2].handle, Handle(6));
}

// After a successful close only "Open COM" works: presses of the other three
// reach nothing, and a failed open leaves the closed state with -1 held.
TEST_F(CloseTest, AfterASuccessfulCloseOnlyOpenWorks)
{
    // Answers are queued in the order the presses will use them: open 8, close, failed open, open
    // 10.
    fakezel::pushOpen(Handle(8));
    fakezel::pushClose(1);
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushOpen(Handle(10));
    CDigitalOutputDlg dlg;
    std::size_t callsAfterDisabledPresses = 0;
    // Starts as null rather than -1, so the check below fails if the step that fills it never
    // runs.
    HANDLE afterFailedOpen = nullptr;
    Buttons afterFailedOpenState{};
    dlgtest::ModalScript()
        .Then([] {
            // Both presses succeed and raise no box, so they can share a step.
            dlgtest::Click(IDC_BUTTON_OPEN);
            dlgtest::Click(IDC_BUTTON_CLOSE);
        })
        .Then([&] {
            dlgtest::Click(IDC_BUTTON_CLOSE);
            dlgtest::Click(IDC_BUTTON_ON);
            dlgtest::Click(IDC_BUTTON_OFF);
            // Counted before the next press of "Open COM", which does reach the library.
            callsAfterDisabledPresses = fakezel::calls().size();
            dlgtest::Click(IDC_BUTTON_OPEN);
        })
        .AnswerMessageBox()
        .Then([&] {
            afterFailedOpen = g_hPort;
            afterFailedOpenState = ButtonState();
            dlgtest::Click(IDC_BUTTON_OPEN);
        })
        .Then([] {
            EXPECT_EQ(ButtonState(), cmdtest::kOpenState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    // Just the first open and the close; the three presses on disabled buttons added nothing.
    EXPECT_EQ(callsAfterDisabledPresses, 2u);
    EXPECT_EQ(afterFailedOpen, INVALID_HANDLE_VALUE);
    EXPECT_EQ(afterFailedOpenState, cmdtest::kClosedState);
    EXPECT_EQ(g_hPort, Handle(10));
}

// A close given while another command's error box is up acts on the state of
// that moment.
TEST_F(CloseTest, CloseWhileAWriteBoxIsUpActsOnTheStateThen)
{
    fakezel::pushOpen(Handle(4));
    fakezel::pushWrite(0);
    fakezel::pushClose(1);
    CDigitalOutputDlg dlg;
    Buttons whileBoxUp{};
    dlgtest::ModalScript()
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .AnswerMessageBox([&] {
            // Pressed inside the callback, while the box of the failed write is still up. The
            // state is read at once to show that the close does not wait for that box.
            dlgtest::Click(IDC_BUTTON_CLOSE);
            whileBoxUp = ButtonState();
        })
        .Then([] {
            // Read again after the box has gone: the return of the interrupted write must not
            // enable the buttons again.
            EXPECT_EQ(ButtonState(), cmdtest::kClosedState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    EXPECT_EQ(whileBoxUp, cmdtest::kClosedState);
    const auto calls = fakezel::calls();
    // The order is open, write, close.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, fakezel::Kind::Close);
    EXPECT_EQ(calls[2].handle, Handle(4));
}

}  // namespace
