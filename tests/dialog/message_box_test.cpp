// MessageBoxW(nullptr, text, caption, MB_OK) as the window system shows it:
// the text at the top left, one plain OK button of the push-button size
// centred below it, a title bar with a close button only, a box wide enough
// for its caption, text and button, and IDOK however the box is closed.
#include <afxwin.h>

#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <win/testing.h>

#include "dialog_testing.h"
#include "resource.h"

namespace {

class CPlainDlg : public CDialog {
public:
    CPlainDlg() : CDialog(IDD_MAIN_DIALOG) {}
};

using MessageBoxTest = dlgtest::DialogTest;

// Dialog units of a font, as templates measure them.
struct Units {
    explicit Units(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int letters =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        x = (letters / 26 + 1) / 2;
        y = metrics.height();
    }
    int X(int units) const { return (units * x + 2) / 4; }
    int Y(int units) const { return (units * y + 4) / 8; }
    int x, y;
};

// What a box shows, taken while it is up.
struct Seen {
    QRect box, text, button;
    QString buttonText;
    bool buttonHasIcon = true;
    Qt::WindowFlags flags;
    QFont font;
};

// Runs the main template's dialog, shows one box from inside it, records what
// it shows, closes it with `close` and gives MessageBoxW's answer.
int ShowBox(const std::u16string& text, const std::u16string& caption, Seen& seen,
            const std::function<void(QDialog&)>& close)
{
    CPlainDlg dlg;
    int answer = 0;
    dlgtest::ModalScript()
        .Then([&] { answer = ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK); })
        .WaitForMessageBoxes(1)
        .Then([&] {
            QDialog* box = dlgtest::MessageBoxes().back();
            QPushButton* ok = win::testing::MessageBoxOkButton(box);
            ASSERT_NE(ok, nullptr);
            const auto labels = box->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 1);
            seen = Seen{box->geometry(), labels[0]->geometry(), ok->geometry(), ok->text(),
                        !ok->icon().isNull(), box->windowFlags(), box->font()};
            close(*box);
        })
        .WaitUntil([] { return dlgtest::MessageBoxes().empty(); }, "the box to return")
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    return answer;
}

struct LayoutCase {
    std::string name;
    std::u16string text, caption;
};

class BoxLayout : public MessageBoxTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BoxLayout, TextTopLeftOnePlainOkButtonCentredBelowAllShownWhole)
{
    Seen seen;
    ShowBox(GetParam().text, GetParam().caption, seen, [](QDialog& box) { box.accept(); });
    const Units du(seen.font);
    const QFontMetrics metrics(seen.font);
    // The text at the margin, the platform's push button below it, centred.
    EXPECT_EQ(seen.text.topLeft(), QPoint(du.X(7), du.Y(7)));
    EXPECT_EQ(seen.button.size(), QSize(du.X(50), du.Y(14)));
    EXPECT_GE(seen.button.top(), seen.text.bottom() + 1);
    EXPECT_LE(std::abs(seen.button.left() - (seen.box.width() - 1 - seen.button.right())), 1);
    EXPECT_EQ(seen.box.height(), seen.button.bottom() + 1 + du.Y(7));
    EXPECT_EQ(seen.buttonText, QStringLiteral("OK"));
    EXPECT_FALSE(seen.buttonHasIcon);
    // Wide enough for the text, the button and the caption in the title
    // font, with the title bar's icon and close button beside it.
    const QString text = QString::fromStdU16String(GetParam().text);
    EXPECT_GE(seen.text.width(), metrics.horizontalAdvance(text));
    EXPECT_GE(seen.box.width(), seen.text.right() + 1 + du.X(7));
    EXPECT_GE(seen.box.width(), seen.button.width() + 2 * du.X(7));
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const QFontMetrics titleMetrics(title);
    EXPECT_GE(seen.box.width(), titleMetrics.horizontalAdvance(QString::fromStdU16String(GetParam().caption)) +
                                    2 * titleMetrics.height());
    // A title bar with the caption and the close button, nothing else.
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLayout,
    ::testing::Values(LayoutCase{"OpenPortError", u"Open Port Error", u"Ondrel"},
                      LayoutCase{"CaptionWiderThanText", u"x", u"A caption far wider than the box's text"},
                      LayoutCase{"TextWiderThanCaption", u"Write dobit error, and a good deal more text", u"O"},
                      LayoutCase{"EmptyText", u"", u"Ondrel"}),
    dlgtest::CaseName());

struct CloseCase {
    std::string name;
    std::function<void(QDialog&)> close;
};

class ClosingTheBox : public MessageBoxTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTheBox, AnswersIdOk)
{
    Seen seen;
    EXPECT_EQ(ShowBox(u"Open Port Error", u"Ondrel", seen, GetParam().close), IDOK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingTheBox,
    ::testing::Values(
        CloseCase{"OkButton", [](QDialog& box) { win::testing::MessageBoxOkButton(&box)->click(); }},
        CloseCase{"Enter", [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        CloseCase{"Escape", [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        CloseCase{"CloseButton", [](QDialog& box) { box.close(); }}),
    dlgtest::CaseName());

}  // namespace
