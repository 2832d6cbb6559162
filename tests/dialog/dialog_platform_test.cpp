// The class library on the window system, with a dialog class of the tests'
// own on the main template: command routing through the message maps, clicks
// on enabled and disabled buttons, handlers nested in message boxes, the end
// of the dialog while a box is up, exceptions leaving handlers, and the
// control operations the handlers use.
#include <afxwin.h>

#include <QComboBox>
#include <QLineEdit>
#include <QDialog>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <win/testing.h>

#include "dialog_testing.h"
#include "resource.h"

namespace {

using Trace = std::vector<std::string>;

// Base half of a two-level message map. Each handler adds one word to m_trace, so the trace tells
// which handlers ran and in what order, and a missing word means that a handler did not run.
class CBaseTraceDlg : public CDialog {
public:
    CBaseTraceDlg() : CDialog(IDD_MAIN_DIALOG) {}
    Trace m_trace;

protected:
    afx_msg void OnBaseOn() { m_trace.push_back("base-on"); }
    afx_msg void OnBaseOff() { m_trace.push_back("base-off"); }

    DECLARE_MESSAGE_MAP()
};

// The entry for IDC_BUTTON_ON is hidden by the derived class's own entries, so "base-on" in the
// trace of a CTraceDlg would mean that the search did not stop at the first match.
BEGIN_MESSAGE_MAP(CBaseTraceDlg, CDialog)
    ON_BN_CLICKED(IDC_BUTTON_OFF, &CBaseTraceDlg::OnBaseOff)
    ON_BN_CLICKED(IDC_BUTTON_ON, &CBaseTraceDlg::OnBaseOn)
END_MESSAGE_MAP()

class CTraceDlg : public CBaseTraceDlg {
public:
    // Results of the two GetDlgItem calls in OnOpen, one on each side of the message box. After
    // the run they are compared as addresses and not dereferenced.
    CWnd* m_pItemBefore = nullptr;
    CWnd* m_pItemAfter = nullptr;

protected:
    // Shows a box; the handler ends when the box is dismissed.
    afx_msg void OnOpen()
    {
        // The two marks bracket the box's loop: what other handlers add while the box is up lands
        // between "open>" and "open<", and a nested OnOpen shows as a second pair inside the
        // first.
        m_trace.push_back("open>");
        m_pItemBefore = GetDlgItem(IDC_BUTTON_OPEN);
        ::MessageBoxW(nullptr, u"Open box", u"Ondrel", MB_OK);
        m_pItemAfter = GetDlgItem(IDC_BUTTON_OPEN);
        m_trace.push_back("open<");
    }
    afx_msg void OnOn() { m_trace.push_back("on"); }
    afx_msg void OnOnSecond() { m_trace.push_back("on-second"); }
    afx_msg void OnClose()
    {
        // Recorded before the throw, so the trace tells a handler that ran and failed from one
        // that was not called.
        m_trace.push_back("close!");
        throw std::runtime_error("handler failed");
    }

    DECLARE_MESSAGE_MAP()
};

// IDC_BUTTON_ON stands here twice: the first match ends the search, so OnOn runs and "on-second"
// must not appear. IDC_BUTTON_OFF has no entry and is left to the base map.
BEGIN_MESSAGE_MAP(CTraceDlg, CBaseTraceDlg)
    ON_BN_CLICKED(IDC_BUTTON_OPEN, &CTraceDlg::OnOpen)
    ON_BN_CLICKED(IDC_BUTTON_ON, &CTraceDlg::OnOn)
    ON_BN_CLICKED(IDC_BUTTON_ON, &CTraceDlg::OnOnSecond)
    ON_BN_CLICKED(IDC_BUTTON_CLOSE, &CTraceDlg::OnClose)
END_MESSAGE_MAP()

using DialogPlatformTest = dlgtest::DialogTest;

struct ClickCase {
    const char* name;
    int button;
    bool disabled;
    // The whole expected trace, compared for equality: an empty one means that no handler may run,
    // and {"on"} that OnOn runs exactly once.
    Trace trace;
};

// DialogTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Clicks : public DialogPlatformTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, RunTheFirstMatchingHandlerOnceOrNothing)
{
    CTraceDlg dlg;
    dlgtest::ModalScript script;
    // Disabling is a step of the script because the control can be found only while the dialog is
    // up.
    if (GetParam().disabled) {
        script.Then([] { dlgtest::Control(GetParam().button)->setEnabled(false); });
    }
    script.Then([] { dlgtest::Click(GetParam().button); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); });
    // The Escape step ends the dialog, hence IDCANCEL whether or not the click ran a handler.
    EXPECT_EQ(script.Run(dlg), IDCANCEL);
    EXPECT_EQ(dlg.m_trace, GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clicks,
    ::testing::Values(ClickCase{"OwnMapFirstEntryWins", IDC_BUTTON_ON, false, {"on"}},
                      ClickCase{"BaseMapWhenOwnHasNone", IDC_BUTTON_OFF, false, {"base-off"}},
                      ClickCase{"DisabledButtonRunsNothing", IDC_BUTTON_ON, true, {}},
                      ClickCase{"DisabledButtonOfTheBaseMapRunsNothing", IDC_BUTTON_OFF, true, {}}),
    dlgtest::CaseName());

TEST_F(DialogPlatformTest, EnableWindowThroughGetDlgItemStopsClicks)
{
    CTraceDlg dlg;
    // Minus one counts as true, so the EXPECT_FALSE below fails if the first call is not reached.
    BOOL wasDisabled = -1, wasDisabledAgain = -1;
    dlgtest::ModalScript()
        .Then([&] {
            CWnd* pButton = CWnd::FromHandle(::GetDlgItem(dlgtest::Dialog(), IDC_BUTTON_ON));
            // EnableWindow answers whether the window was disabled before the call: zero here, as
            // the button starts enabled, and nonzero for the repeat.
            wasDisabled = pButton->EnableWindow(FALSE);
            wasDisabledAgain = pButton->EnableWindow(FALSE);
        })
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .Then([] { ::EnableWindow(::GetDlgItem(dlgtest::Dialog(), IDC_BUTTON_ON), TRUE); })
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_FALSE(wasDisabled);
    EXPECT_TRUE(wasDisabledAgain);
    // Two clicks are sent but a single "on" is expected: the first falls on the disabled button,
    // the second comes after ::EnableWindow has turned it on again.
    EXPECT_EQ(dlg.m_trace, (Trace{"on"}));
}

TEST_F(DialogPlatformTest, HandlersNestInsideMessageBoxes)
{
    CTraceDlg dlg;
    Trace whileBoxUp;
    std::size_t boxesAtDeepest = 0;
    QString caption, text;
    // The steps after the first box opens run inside that box's loop, while the first OnOpen is
    // still on the stack. The boxes go innermost first, and the wait for one remaining box keeps
    // the second dismissal from coming early.
    const INT_PTR result =
        dlgtest::ModalScript()
            .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
            .WaitForMessageBoxes(1)
            .Then([&] {
                caption = dlgtest::MessageBoxes().back()->windowTitle();
                text = dlgtest::MessageBoxText(dlgtest::MessageBoxes().back());
            })
            .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
            .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
            .WaitForMessageBoxes(2)
            .Then([&] {
                // Copied here because the trace goes on growing: at this point two OnOpen calls
                // are under way and neither has added its "open<".
                whileBoxUp = dlg.m_trace;
                boxesAtDeepest = dlgtest::MessageBoxes().size();
            })
            .Then([] { dlgtest::DismissMessageBox(); })
            .WaitUntil([] { return dlgtest::MessageBoxes().size() == 1; }, "inner box gone")
            .Then([] { dlgtest::DismissMessageBox(); })
            .WaitUntil([] { return dlgtest::MessageBoxes().empty(); }, "outer box gone")
            .Then([] { dlgtest::Key(Qt::Key_Escape); })
            .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(caption, QStringLiteral("Ondrel"));
    EXPECT_EQ(text, QStringLiteral("Open box"));
    EXPECT_EQ(boxesAtDeepest, 2u);
    EXPECT_EQ(whileBoxUp, (Trace{"open>", "on", "open>"}));
    EXPECT_EQ(dlg.m_trace, (Trace{"open>", "on", "open>", "open<", "open<"}));
    // The object that GetDlgItem gave stays the same across the box's loop.
    EXPECT_EQ(dlg.m_pItemBefore, dlg.m_pItemAfter);
}

struct EndWhileBoxCase {
    const char* name;
    // Runs while the box is up and asks the dialog to end; result is what DoModal must return once
    // the handler is done.
    std::function<void()> end;
    INT_PTR result;
};

class EndWhileBoxUp : public DialogPlatformTest, public ::testing::WithParamInterface<EndWhileBoxCase> {};

TEST_P(EndWhileBoxUp, EndsOnlyAfterTheBoxAndItsHandler)
{
    CTraceDlg dlg;
    bool stillRunning = false;
    const INT_PTR result =
        dlgtest::ModalScript()
            .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
            .WaitForMessageBoxes(1)
            .Then(GetParam().end)
            .Then([&] {
                // Let anything queued run: the dialog must still be in its loop.
                dlgtest::WaitFor([] { return false; }, std::chrono::milliseconds(50));
                // Looked at after 50 ms of event processing: the end request has had time to act,
                // yet the dialog must still be visible and the box still counted.
                stillRunning = dlgtest::Dialog() != nullptr && dlgtest::DialogWidget()->isVisible() &&
                               dlgtest::MessageBoxes().size() == 1;
                dlg.m_trace.push_back("dismiss");
            })
            .Then([] { dlgtest::DismissMessageBox(); })
            .Run(dlg);
    // Added once Run has returned. "open<" between "dismiss" and "ended" shows that the handler
    // finished after the request but before DoModal gave its result.
    dlg.m_trace.push_back("ended");
    EXPECT_EQ(result, GetParam().result);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(dlg.m_trace, (Trace{"open>", "dismiss", "open<", "ended"}));
}

// The requests take three routes: a key, the window's close, and a posted WM_COMMAND with IDOK in
// the low word of wParam and zero in the high word.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndWhileBoxUp,
    ::testing::Values(EndWhileBoxCase{"Enter",
                                      [] {
                                          // Enter on the clicked button would click it again.
                                          dlgtest::Control(IDC_COMBO_PORT)->setFocus();
                                          // Key falls back on the dialog's own focus widget when
                                          // the application's focus is in another window, so
                                          // Return goes to the dialog even with the box in front.
                                          dlgtest::Key(Qt::Key_Return);
                                      },
                                      IDOK},
                      EndWhileBoxCase{"CloseButton", [] { dlgtest::RequestClose(); }, IDCANCEL},
                      EndWhileBoxCase{"PostedOk",
                                      [] { ::PostMessageW(dlgtest::Dialog(), WM_COMMAND, IDOK, 0); }, IDOK}),
    dlgtest::CaseName());

TEST_F(DialogPlatformTest, ExceptionLeavingAHandlerIsCaughtAndTheDialogGoesOn)
{
    CTraceDlg dlg;
    // The "on" after "close!" shows that the modal loop still routes clicks after the throw, and
    // IDCANCEL that the result came from Escape.
    const INT_PTR result = dlgtest::ModalScript()
                               .Then([] { dlgtest::Click(IDC_BUTTON_CLOSE); })
                               .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
                               .Then([] { dlgtest::Key(Qt::Key_Escape); })
                               .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_trace, (Trace{"close!", "on"}));
}

struct TextCase {
    const char* name;
    std::u16string text;
    // Counts the terminator: with 10, at most nine characters are copied, so "1234567890AB" comes
    // back as "123456789" with a count of 9.
    int bufferLength;
    std::u16string copied;
};

class DlgItemText : public DialogPlatformTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DlgItemText, CopiesWhatFitsOrTheWholeText)
{
    CTraceDlg dlg;
    std::u16string buffered;
    int count = -1;
    CString whole;
    int wholeCount = -1;
    dlgtest::ModalScript()
        .Then([] {
            dlgtest::ControlAs<QLineEdit>(IDC_EDIT_BAUD)->setText(QString::fromStdU16String(GetParam().text));
        })
        .Then([&] {
            // Filled with '#' and not with zeros, so the terminator that ends the string read
            // below has to come from the call itself.
            std::vector<WCHAR> buffer(static_cast<std::size_t>(GetParam().bufferLength) + 4, u'#');
            count = dlg.GetDlgItemText(IDC_EDIT_BAUD, buffer.data(), GetParam().bufferLength);
            buffered.assign(buffer.data());
            wholeCount = dlg.GetDlgItemText(IDC_EDIT_BAUD, whole);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(buffered, GetParam().copied);
    EXPECT_EQ(count, static_cast<int>(GetParam().copied.size()));
    EXPECT_EQ(std::u16string(whole.GetString()), GetParam().text);
    EXPECT_EQ(wholeCount, static_cast<int>(GetParam().text.size()));
    // The CString overload must leave no spare room behind: the allocation matches the text's
    // length exactly.
    EXPECT_EQ(whole.GetAllocLength(), whole.GetLength());
}

// The lengths sit around the limit: nine characters and the terminator just fill 10, twelve are
// cut, and a length of 1 leaves an empty string with count 0. The last case has three characters
// outside ASCII and must count 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DlgItemText,
    ::testing::Values(TextCase{"Empty", u"", 20, u""},
                      TextCase{"Fits", u"9600", 20, u"9600"},
                      TextCase{"ExactlyFull", u"123456789", 10, u"123456789"},
                      TextCase{"CutToRoom", u"1234567890AB", 10, u"123456789"},
                      TextCase{"RoomForTerminatorOnly", u"x", 1, u""},
                      TextCase{"WideCharacters", u"\u0131\u00FF\uFF1A", 20, u"\u0131\u00FF\uFF1A"}),
    dlgtest::CaseName());

TEST_F(DialogPlatformTest, MissingControlGivesNoObjectAndEmptyText)
{
    CTraceDlg dlg;
    // Starts as a non-null value that is never dereferenced, so the nullptr seen later can only
    // come from GetDlgItem. The old text and the '#' characters serve the same end.
    CWnd* pMissing = reinterpret_cast<CWnd*>(1);
    CString text(u"old");
    int count = -1;
    WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
    dlgtest::ModalScript()
        .Then([&] {
            pMissing = dlg.GetDlgItem(1008);
            count = dlg.GetDlgItemText(1008, text);
            dlg.GetDlgItemText(1008, buffer, 4);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(pMissing, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(text.IsEmpty());
    // With no control the buffer must still be terminated at its first element, so that a caller
    // reads an empty string.
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(DialogPlatformTest, ClassRecordsAnswerTheNearestDeclaredClass)
{
    CTraceDlg dlg;
    // GetRuntimeClass is virtual, and neither trace class declares a runtime class of its own, so
    // the answer is the one CDialog gives. The dialog need not be shown for this.
    EXPECT_EQ(dlg.GetRuntimeClass(), RUNTIME_CLASS(CDialog));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(dlg.IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_EQ(AfxGetApp()->GetRuntimeClass(), RUNTIME_CLASS(CWinApp));
}

}  // namespace
