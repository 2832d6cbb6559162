// The main dialog as the operator finds it and ends it: start state, tab
// order, the keys and the close button that end it, the port box's width
// limit, its size and place, and a handler's exception.
#include <afxwin.h>
#include <afx_testing.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <win/testing.h>

#include "DigitalOutputDlg.h"
#include "dialog_testing.h"
#include "fakezel.h"

namespace {

using dlgtest::Control;
using dlgtest::ControlAs;

// Used wherever a test reads or fills all four boxes in turn.
constexpr int kEntryBoxes[] = {IDC_EDIT_ADDRESS, IDC_EDIT_BAUD, IDC_EDIT_TOTAL_DO, IDC_EDIT_WRITE_CHANNEL};
constexpr int kButtons[] = {IDC_BUTTON_OPEN, IDC_BUTTON_CLOSE, IDC_BUTTON_ON, IDC_BUTTON_OFF};

class MainDialogTest : public dlgtest::DialogTest {
protected:
    void SetUp() override
    {
        // The base comes first, as it starts the application. The globals outlive a dialog, so
        // without the resets one test would see the port and write results of the one before it.
        dlgtest::DialogTest::SetUp();
        fakezel::reset();
        g_hPort = 0;
        g_bWriteResult = 0;
        g_nDoValue = 0;
    }
    void TearDown() override { afx::testing::FailStringAllocations(0); }
};

// The dialog's controls in template order.
std::vector<QWidget*> Controls()
{
    std::vector<QWidget*> result;
    for (QObject* child : dlgtest::DialogWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Leaves out child widgets without a window handle, which are no controls of the template.
        if (w != nullptr && win::testing::HandleOf(w) != nullptr) {
            result.push_back(w);
        }
    }
    return result;
}

TEST_F(MainDialogTest, OpensInItsStartState)
{
    CDigitalOutputDlg dlg;
    QStringList entries;
    // The starting values here are ones the checks reject, so a step that did not run shows up as
    // a failure.
    int selected = 0;
    QString portText = QStringLiteral("unset");
    std::vector<QString> entryTexts;
    std::size_t controlCount = 0;
    std::vector<bool> visibleAndEnabled;
    int focused = 0;
    HICON big = nullptr, small = nullptr;
    QString caption;
    const INT_PTR result =
        dlgtest::ModalScript()
            .Then([&] {
                auto* combo = ControlAs<QComboBox>(IDC_COMBO_PORT);
                // Leaves the step and not the test; the checks after Run then fail on the starting
                // values.
                ASSERT_NE(combo, nullptr);
                for (int i = 0; i < combo->count(); ++i) {
                    entries << combo->itemText(i);
                }
                selected = combo->currentIndex();
                portText = combo->currentText();
                for (int id : kEntryBoxes) {
                    entryTexts.push_back(ControlAs<QLineEdit>(id)->text());
                }
                const auto controls = Controls();
                controlCount = controls.size();
                for (QWidget* w : controls) {
                    visibleAndEnabled.push_back(w->isVisible() && w->isEnabled());
                }
                focused = dlgtest::FocusedId();
                // Asks the window itself, so the check covers what the dialog has set and not just
                // what it has loaded.
                big = reinterpret_cast<HICON>(::SendMessageW(dlgtest::Dialog(), WM_GETICON, ICON_BIG, 0));
                small = reinterpret_cast<HICON>(::SendMessageW(dlgtest::Dialog(), WM_GETICON, ICON_SMALL, 0));
                caption = dlgtest::DialogWidget()->windowTitle();
            })
            .Then([] { dlgtest::Key(Qt::Key_Escape); })
            .Run(dlg);

    EXPECT_EQ(result, IDCANCEL);
    // Compared character for character and in order; the fifth entry is expected without the colon
    // that the other four have.
    EXPECT_EQ(entries, (QStringList{"COM1:", "COM2:", "COM3:", "COM4:", "COM5"}));
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(portText, QString());
    for (const QString& text : entryTexts) {
        EXPECT_EQ(text, QString());
    }
    // Seventeen are eight labels, one combo box, four entry boxes and four buttons.
    EXPECT_EQ(controlCount, 17u);
    EXPECT_EQ(std::count(visibleAndEnabled.begin(), visibleAndEnabled.end(), true), 17);
    EXPECT_EQ(focused, IDC_COMBO_PORT);
    EXPECT_EQ(caption, QStringLiteral("Arvolt"));
    HICON icon = AfxGetApp()->LoadIcon(IDI_APP_ICON);
    ASSERT_NE(icon, nullptr);
    // Both sizes are the same handle, because one icon group holds several pictures; the checks
    // below look at what is in it.
    EXPECT_EQ(big, icon);
    EXPECT_EQ(small, icon);
    const QIcon picture = win::testing::IconPicture(icon);
    EXPECT_EQ(picture.availableSizes().size(), 3);
    EXPECT_TRUE(picture.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(picture.availableSizes().contains(QSize(48, 48)));
}

TEST_F(MainDialogTest, LabelsShowTheTemplateTexts)
{
    CDigitalOutputDlg dlg;
    QStringList labels;
    dlgtest::ModalScript()
        .Then([&] {
            for (QWidget* w : Controls()) {
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    labels << label->text();
                }
            }
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    // The order is that of the dialog's children, and the texts must match exactly, including the
    // full-width colon U+FF1A.
    EXPECT_EQ(labels, (QStringList{
                          QStringLiteral("Com Port"),
                          QStringLiteral("Address"),
                          QStringLiteral("Bau rate"),
                          QString::fromUtf16(u"Step 2\uFF1Ainput total DO and write channel and press button to read data"),
                          QString::fromUtf16(u"Step 1\uFF1A Select com port and input address, baud rate to open com port"),
                          QStringLiteral("Total DO Channels"),
                          QStringLiteral("Write Channel"),
                          QString::fromUtf16(u"Note\uFF1AStart from Channel \"0\""),
                      }));
}

TEST_F(MainDialogTest, ChosenEntryFillsThePortField)
{
    CDigitalOutputDlg dlg;
    // Room for nine characters and the terminator; "COM5" takes four of them.
    TCHAR text[10] = {};
    dlgtest::ModalScript()
        .Then([] { ControlAs<QComboBox>(IDC_COMBO_PORT)->setCurrentIndex(4); })
        .Then([&] { ::GetDlgItemTextW(dlgtest::Dialog(), IDC_COMBO_PORT, text, 10); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(std::u16string(text), u"COM5");
}

struct TabCase {
    const char* name;
    Qt::Key key;
    int disabled;  // 0: none
    // The control expected to have the focus after each press of the key, so its length is also
    // the number of presses.
    std::vector<int> walk;
};

class TabOrder : public MainDialogTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabOrder, WalksTheTabStopsInTemplateOrder)
{
    CDigitalOutputDlg dlg;
    std::vector<int> walk;
    dlgtest::ModalScript script;
    if (GetParam().disabled != 0) {
        script.Then([] { ::EnableWindow(::GetDlgItem(dlgtest::Dialog(), GetParam().disabled), FALSE); });
    }
    for (std::size_t i = 0; i < GetParam().walk.size(); ++i) {
        // Key and reading are separate steps, so the event loop runs between them before the focus
        // is looked at.
        script.Then([] { dlgtest::Key(GetParam().key); }).Then([&] { walk.push_back(dlgtest::FocusedId()); });
    }
    script.Then([] { dlgtest::Key(Qt::Key_Escape); });
    EXPECT_EQ(script.Run(dlg), IDCANCEL);
    EXPECT_EQ(walk, GetParam().walk);
}

// The focus starts on 1001, so the first Tab leads to 1002, and after 1010 the walk wraps round to
// 1001. Backwards the first press wraps at once to 1010. In the skipping cases the disabled button
// is missing from the list: 1005 going forward, 1010 going backward.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrder,
    ::testing::Values(
        TabCase{"Forward", Qt::Key_Tab, 0, {1002, 1003, 1004, 1005, 1006, 1007, 1009, 1010, 1001, 1002}},
        TabCase{"Backward", Qt::Key_Backtab, 0, {1010, 1009, 1007, 1006, 1005, 1004, 1003, 1002, 1001, 1010}},
        TabCase{"ForwardSkipsDisabled", Qt::Key_Tab, IDC_BUTTON_CLOSE, {1002, 1003, 1004, 1006, 1007, 1009, 1010, 1001}},
        TabCase{"BackwardSkipsDisabled", Qt::Key_Backtab, IDC_BUTTON_OFF, {1009, 1007, 1006, 1005, 1004, 1003, 1002, 1001}}),
    dlgtest::CaseName());

// One way to end the dialog, with what is done to its controls beforehand and the code that
// DoModal must return.
struct EndCase {
    const char* name;
    int focus;        // control that has the focus; 0 leaves it where it is
    const char* typed;  // typed into every entry box first
    std::function<void()> end;
    INT_PTR result;
};

class EndingTheDialog : public MainDialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndingTheDialog, GivesItsCode)
{
    CDigitalOutputDlg dlg;
    // Set so that the test can see DoModal clear it; the dialog is a local object and must not
    // stay named after it has ended.
    AfxGetApp()->m_pMainWnd = &dlg;
    dlgtest::ModalScript script;
    // An empty text adds no typing steps at all.
    if (*GetParam().typed != '\0') {
        for (int id : kEntryBoxes) {
            // The id is captured by value because the loop is over by the time the step runs.
            script.Then([id] { dlgtest::Type(id, QString::fromUtf8(GetParam().typed)); });
        }
    }
    if (GetParam().focus != 0) {
        script.Then([] { Control(GetParam().focus)->setFocus(); });
    }
    script.Then(GetParam().end);
    EXPECT_EQ(script.Run(dlg), GetParam().result);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    // Ending the dialog closes no port and writes nothing.
    EXPECT_TRUE(fakezel::calls().empty());
}

// Enter gives IDOK from the port box and the entry boxes; on a button it would click that button
// instead, so those cases set the focus elsewhere. Escape cancels even on a button. The junk text
// shows that entries are not checked before the dialog ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndingTheDialog,
    ::testing::Values(
        EndCase{"Escape", 0, "", [] { dlgtest::Key(Qt::Key_Escape); }, IDCANCEL},
        EndCase{"EscapeOnButton", IDC_BUTTON_ON, "", [] { dlgtest::Key(Qt::Key_Escape); }, IDCANCEL},
        EndCase{"CloseButton", 0, "", [] { dlgtest::RequestClose(); }, IDCANCEL},
        EndCase{"EnterInPortBox", IDC_COMBO_PORT, "", [] { dlgtest::Key(Qt::Key_Return); }, IDOK},
        EndCase{"EnterInEntryBox", IDC_EDIT_BAUD, "", [] { dlgtest::Key(Qt::Key_Enter); }, IDOK},
        EndCase{"EnterWithJunkEntries", IDC_EDIT_TOTAL_DO, "-x 1g ", [] { dlgtest::Key(Qt::Key_Return); }, IDOK},
        EndCase{"OkCommand", 0, "", [] { ::SendMessageW(dlgtest::Dialog(), WM_COMMAND, IDOK, 0); }, IDOK}),
    dlgtest::CaseName());

struct ButtonKeyCase {
    const char* name;
    Qt::Key key;
};

class KeyOnFocusedButton : public MainDialogTest, public ::testing::WithParamInterface<ButtonKeyCase> {};

// Enter must go to the focused button and not end the dialog: the result is the IDCANCEL of the
// later Escape, where a default action would have given IDOK.
TEST_P(KeyOnFocusedButton, ClicksIt)
{
    CDigitalOutputDlg dlg;
    std::size_t callsBeforeEnd = 0;
    const INT_PTR result = dlgtest::ModalScript()
                               .Then([] { Control(IDC_BUTTON_ON)->setFocus(); })
                               .Then([] { dlgtest::Key(GetParam().key); })
                               .Then([&] { callsBeforeEnd = fakezel::calls().size(); })
                               .Then([] { dlgtest::Key(Qt::Key_Escape); })
                               .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    // An assertion, because the checks below index the first call.
    ASSERT_EQ(callsBeforeEnd, 1u);
    EXPECT_EQ(fakezel::calls()[0].kind, fakezel::Kind::Write);
    // The button for on writes the value 1; the one for off writes 0, as the last test of this
    // file shows.
    EXPECT_EQ(fakezel::calls()[0].value, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyOnFocusedButton,
                         ::testing::Values(ButtonKeyCase{"Return", Qt::Key_Return},
                                           ButtonKeyCase{"Enter", Qt::Key_Enter},
                                           ButtonKeyCase{"Space", Qt::Key_Space}),
                         dlgtest::CaseName());

TEST_F(MainDialogTest, PortFieldStopsAtItsVisibleWidth)
{
    CDigitalOutputDlg dlg;
    QString typed, pasted;
    int width = 0, room = 0, wWidth = 0;
    // Sixty wide letters, chosen to be far more than the field can show.
    const QString longText(60, QLatin1Char('W'));
    dlgtest::ModalScript()
        .Then([&] { dlgtest::Type(IDC_COMBO_PORT, longText); })
        .Then([&] {
            QLineEdit* field = ControlAs<QComboBox>(IDC_COMBO_PORT)->lineEdit();
            typed = field->text();
            width = QFontMetrics(field->font()).horizontalAdvance(typed);
            room = field->width();
            wWidth = QFontMetrics(field->font()).horizontalAdvance(QLatin1Char('W'));
            // Typing passes key events, insert does not. The limit must therefore act on the text
            // itself and not on single keys.
            field->clear();
            field->insert(longText);  // as a paste arrives
            pasted = field->text();
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_LT(typed.size(), longText.size());
    EXPECT_TRUE(longText.startsWith(typed));
    // As an example, with letters 10 wide and a room of 100, eight letters pass both bounds: 80 is
    // within 100, and 80 + 10 is above 88. Seven would have stopped too early, since 70 + 10 is
    // not.
    EXPECT_LE(width, room);
    // One more character would not have fitted between the field's margins.
    EXPECT_GT(width + wWidth, room - 12);
    EXPECT_LT(pasted.size(), longText.size());
}

TEST_F(MainDialogTest, EntryBoxesTakeTextLongerThanTheBox)
{
    CDigitalOutputDlg dlg;
    // Signs, letters and spaces ahead of 200 digits, 213 characters in all, so the test would
    // notice a filter for numbers as well as a limit on length.
    const QString longText = QStringLiteral("+-12 abc xyz ") + QString(200, QLatin1Char('9'));
    std::vector<QString> texts;
    std::vector<bool> longerThanBox;
    dlgtest::ModalScript script;
    for (int id : kEntryBoxes) {
        script.Then([id, longText] { dlgtest::Type(id, longText); });
    }
    script
        .Then([&] {
            for (int id : kEntryBoxes) {
                auto* edit = ControlAs<QLineEdit>(id);
                texts.push_back(edit->text());
                // Shows that the text really was wider than the box; otherwise an equal text would
                // prove nothing about a limit.
                longerThanBox.push_back(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) > edit->width());
            }
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    ASSERT_EQ(texts.size(), 4u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], longText);
        EXPECT_TRUE(longerThanBox[i]);
    }
}

TEST_F(MainDialogTest, Is299By126DialogUnitsAndCentred)
{
    CDigitalOutputDlg dlg;
    QSize size;
    QRect frame;
    win::testing::BaseUnits units;
    QFont font;
    dlgtest::ModalScript()
        .Then([&] {
            // Size, frame and font are copied while the dialog is up, since its widget can be
            // reached only then.
            QWidget* w = dlgtest::DialogWidget();
            size = w->size();
            frame = w->frameGeometry();
            units = win::testing::DialogBaseUnits(dlgtest::Dialog());
            font = w->font();
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(font.pointSize(), 8);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The mean width of the 52 letters, rounded to the nearest pixel: a total of 338 gives 338 /
    // 26 = 13, then (13 + 1) / 2 = 7 for a mean of 6.5.
    EXPECT_EQ(units.x, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.y, metrics.height());
    // Four horizontal units make one base width and eight vertical ones make one base height, and
    // the added half of the divisor rounds. With x = 6 that is (1794 + 2) / 4 = 449; with y = 13
    // the height is (1638 + 4) / 8 = 205.
    EXPECT_EQ(size.width(), (299 * units.x + 2) / 4);
    EXPECT_EQ(size.height(), (126 * units.y + 4) / 8);
    // The frame, title bar included, is measured against the free part of the screen, without
    // space kept for panels or task bars.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // As much room on either side, to the pixel the halving leaves.
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
        << area.width() << "x" << area.height();
}

TEST_F(MainDialogTest, OutOfMemoryInAHandlerLeavesTheDialogRunning)
{
    CDigitalOutputDlg dlg;
    // A mark that no write in this test would leave, so finding it again shows that the failed
    // handler did not store a result.
    g_bWriteResult = 7;
    std::size_t callsAfterFailure = 99;
    BOOL resultAfterFailure = 0;
    const INT_PTR result = dlgtest::ModalScript()
                               .Then([] { afx::testing::FailStringAllocations(1); })
                               .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
                               .Then([&] {
                                   callsAfterFailure = fakezel::calls().size();
                                   resultAfterFailure = g_bWriteResult;
                               })
                               .Then([] { dlgtest::Click(IDC_BUTTON_OFF); })
                               .Then([] { dlgtest::Key(Qt::Key_Escape); })
                               .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    // The failure was used up, so the click did reach an allocation and the test did not pass by
    // missing it.
    EXPECT_EQ(afx::testing::PendingStringAllocationFailures(), 0);
    // The handler stopped at the allocation, before any write to the port, and the value to be
    // written stayed at 0.
    EXPECT_EQ(callsAfterFailure, 0u);
    EXPECT_EQ(resultAfterFailure, 7);
    EXPECT_EQ(g_nDoValue, 0);
    // The single call belongs to the second click, which shows that the dialog still routes clicks
    // and that its handler runs through to store the new result 1 over the 7.
    ASSERT_EQ(fakezel::calls().size(), 1u);
    EXPECT_EQ(fakezel::calls()[0].value, 0);
    EXPECT_EQ(g_bWriteResult, 1);
}

}  // namespace
