// Static controls of each alignment, drawn: every line at the font's own
// pitch (a full-width colon from a fallback font included), each line aligned
// by itself, and the border's box frame.
#include <afxwin.h>

#include <QFontMetrics>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <win/testing.h>

#include "dialog_testing.h"

namespace {

constexpr UINT kLabels = 301;

enum class Align { Left, Centre, Right };

struct LabelCase {
    const char* name;
    int id;
    Align align;
};

struct DrawnLabel {
    QImage picture;
    QRgb background = 0;
    QRect area;  // contents rectangle
    int pitch = 0;
    int ascent = 0;
    std::vector<qreal> baselines;
};

// Draws the label of the open dialog and reads where its lines went.
DrawnLabel Draw(int id)
{
    DrawnLabel drawn;
    QWidget* label = dlgtest::Control(id);
    if (label == nullptr) {
        ADD_FAILURE() << "no label " << id;
        return drawn;
    }
    drawn.picture = dlgtest::Picture(label);
    drawn.background = dlgtest::Background(label);
    drawn.area = label->contentsRect();
    const QFontMetrics metrics(label->font());
    drawn.pitch = metrics.height();
    drawn.ascent = metrics.ascent();
    if (auto layout = win::testing::TextLayout(::GetDlgItem(dlgtest::Dialog(), id))) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            drawn.baselines.push_back(line.position().y() + line.ascent());
        }
    }
    return drawn;
}

using StaticControlTest = dlgtest::DialogTest;

class LabelLines : public StaticControlTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelLines, SitAtTheFontsPitchAlignedLineByLine)
{
    CDialog dlg(kLabels);
    DrawnLabel drawn;
    dlgtest::ModalScript()
        .Then([&] { drawn = Draw(GetParam().id); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);

    ASSERT_GE(drawn.baselines.size(), 3u);
    ASSERT_LE(static_cast<int>(drawn.baselines.size()) * drawn.pitch, drawn.area.height());
    std::vector<int> widths;
    for (std::size_t i = 0; i < drawn.baselines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const int top = static_cast<int>(i) * drawn.pitch;
        EXPECT_NEAR(drawn.baselines[i], top + drawn.ascent, 0.01);
        const QRect cell(drawn.area.left(), drawn.area.top() + top, drawn.area.width(), drawn.pitch);
        const QRect ink = dlgtest::InkBounds(drawn.picture, drawn.background, cell);
        ASSERT_FALSE(ink.isNull());
        widths.push_back(ink.width());
        const int leftGap = ink.left() - cell.left();
        const int rightGap = cell.right() - ink.right();
        switch (GetParam().align) {
        case Align::Left: EXPECT_LE(leftGap, 2); break;
        case Align::Right: EXPECT_LE(rightGap, 2); break;
        case Align::Centre: EXPECT_LE(std::abs(leftGap - rightGap), 2) << leftGap << " | " << rightGap; break;
        }
    }
    // Lines of different lengths, or the alignment would show nothing.
    EXPECT_GT(*std::max_element(widths.begin(), widths.end()) - *std::min_element(widths.begin(), widths.end()), 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelLines,
                         ::testing::Values(LabelCase{"Left", 11, Align::Left},
                                           LabelCase{"Centre", 12, Align::Centre},
                                           LabelCase{"Right", 13, Align::Right}),
                         dlgtest::CaseName());

TEST_F(StaticControlTest, BorderDrawsABoxAroundTheText)
{
    CDialog dlg(kLabels);
    DrawnLabel drawn;
    dlgtest::ModalScript()
        .Then([&] { drawn = Draw(14); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);

    const QImage& p = drawn.picture;
    ASSERT_FALSE(p.isNull());
    int gaps = 0;
    for (int x = 0; x < p.width(); ++x) {
        gaps += (p.pixel(x, 0) == drawn.background) + (p.pixel(x, p.height() - 1) == drawn.background);
    }
    for (int y = 0; y < p.height(); ++y) {
        gaps += (p.pixel(0, y) == drawn.background) + (p.pixel(p.width() - 1, y) == drawn.background);
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_TRUE(drawn.area.isValid());
    EXPECT_LT(drawn.area.width(), p.width());
    // One line of text inside the frame, at the top.
    ASSERT_EQ(drawn.baselines.size(), 1u);
    EXPECT_NEAR(drawn.baselines[0], drawn.ascent, 0.01);
    EXPECT_FALSE(dlgtest::InkBounds(p, drawn.background, drawn.area).isNull());
}

}  // namespace
