// The main dialog's texts as they are drawn: every character from a font that
// has it (the full-width colons need a font beyond the dialog's Latin face),
// and the three-line labels keeping every line whole within their height.
#include <afxwin.h>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <win/testing.h>

#include "DigitalOutputDlg.h"
#include "dialog_testing.h"

namespace {

using MainDialogTextTest = dlgtest::DialogTest;

// The dialog's controls in template order, with their handles.
std::vector<HWND> ControlHandles()
{
    std::vector<HWND> result;
    for (QObject* child : dlgtest::DialogWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (HWND h = w ? win::testing::HandleOf(w) : nullptr) {
            result.push_back(h);
        }
    }
    return result;
}

QString TextOf(HWND h)
{
    char16_t buffer[256] = {};
    ::GetWindowTextW(h, buffer, 256);
    return QString::fromUtf16(buffer);
}

std::string Hex(char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// What is wrong with how one character of the layout is drawn: no glyph run,
// the missing glyph (index 0), or a font that does not have the character.
std::vector<std::string> CharacterFaults(const QTextLayout& layout, const QString& text)
{
    std::vector<std::string> faults;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const std::string where = "\"" + text.toStdString() + "\" " + Hex(c) + " at " + std::to_string(i);
        const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(i), static_cast<int>(length));
        // A blank where a line breaks is not drawn at all.
        if (runs.isEmpty() && !text[i].isSpace()) {
            faults.push_back(where + ": no glyphs");
        }
        for (const QGlyphRun& run : runs) {
            const std::string font = run.rawFont().familyName().toStdString();
            for (quint32 glyph : run.glyphIndexes()) {
                if (glyph == 0) {
                    faults.push_back(where + ": missing glyph in " + font);
                }
            }
            if (!run.rawFont().supportsCharacter(static_cast<uint>(c))) {
                faults.push_back(where + ": " + font + " lacks it");
            }
        }
        i += length;
    }
    return faults;
}

TEST_F(MainDialogTextTest, EveryCharacterIsDrawnFromAFontThatHasIt)
{
    CDigitalOutputDlg dlg;
    QStringList texts;
    std::vector<std::string> faults;
    dlgtest::ModalScript()
        .Then([&] {
            for (HWND h : ControlHandles()) {
                const std::shared_ptr<const QTextLayout> layout = win::testing::TextLayout(h);
                if (layout == nullptr) {
                    continue;  // the boxes start empty
                }
                texts << layout->text();
                EXPECT_EQ(layout->text(), TextOf(h));
                for (const std::string& fault : CharacterFaults(*layout, layout->text())) {
                    faults.push_back(fault);
                }
            }
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    // Eight labels and four buttons, in template order.
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("Com Port"),
                         QStringLiteral("Address"),
                         QStringLiteral("Bau rate"),
                         QString::fromUtf16(u"Step 2\uFF1Ainput total DO and write channel and press button to read data"),
                         QStringLiteral("Open COM"),
                         QStringLiteral("Close COM"),
                         QString::fromUtf16(u"Step 1\uFF1A Select com port and input address, baud rate to open com port"),
                         QStringLiteral("Total DO Channels"),
                         QStringLiteral("Write Channel"),
                         QStringLiteral("On"),
                         QStringLiteral("Off"),
                         QString::fromUtf16(u"Note\uFF1AStart from Channel \"0\""),
                     }));
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
}

struct LabelPicture {
    QString text;
    QSize size;
    int pitch = 0;
    int lineCount = 0;
    QRgb background = 0;
    QImage asShown;  // at the label's own size
    QImage tall;     // the same label three times as high
};

TEST_F(MainDialogTextTest, ThreeLineLabelsKeepEveryLineWholeInTheirHeight)
{
    CDigitalOutputDlg dlg;
    std::vector<LabelPicture> pictures;
    dlgtest::ModalScript()
        .Then([&] {
            for (HWND h : ControlHandles()) {
                auto* label = qobject_cast<QLabel*>(win::testing::WidgetOf(h));
                if (label == nullptr || !label->text().startsWith(u"Step")) {
                    continue;
                }
                LabelPicture picture;
                picture.text = label->text();
                picture.size = label->size();
                picture.pitch = QFontMetrics(label->font()).height();
                picture.background = dlgtest::Background(label);
                if (auto layout = win::testing::TextLayout(h)) {
                    picture.lineCount = layout->lineCount();
                }
                picture.asShown = dlgtest::Picture(label);
                // Room below the label shows whatever its height cut off.
                label->resize(picture.size.width(), 3 * picture.size.height());
                picture.tall = dlgtest::Picture(label);
                label->resize(picture.size);
                pictures.push_back(picture);
            }
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);

    ASSERT_EQ(pictures.size(), 2u);
    for (const LabelPicture& p : pictures) {
        SCOPED_TRACE(p.text.toStdString());
        ASSERT_EQ(p.tall.height(), 3 * p.size.height());
        const QRect ink = dlgtest::InkBounds(p.tall, p.background, p.tall.rect());
        EXPECT_LT(ink.bottom(), p.size.height()) << "ink below the label's height " << p.size.height();
        // Three lines, each at the font's pitch and each with ink of its own.
        EXPECT_EQ(p.lineCount, 3);
        EXPECT_LE(3 * p.pitch, p.size.height());
        for (int line = 0; line < 3; ++line) {
            const QRect cell(0, line * p.pitch, p.size.width(), p.pitch);
            EXPECT_FALSE(dlgtest::InkBounds(p.tall, p.background, cell).isNull()) << "line " << line << " shows nothing";
        }
        // Nothing of what the taller label draws is cut at the label's own size.
        EXPECT_EQ(p.asShown, p.tall.copy(QRect(QPoint(0, 0), p.size)));
    }
}

}  // namespace
