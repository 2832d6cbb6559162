/*
 * Derives a font's base units in pixels and scales dialog units by them.
 */
#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>

#include <cstdint>

namespace win::gui {

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average of the 52 letters, rounded to the nearest pixel.
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::MulDiv(int value, int numerator, int denominator)
{
    // The product is 64-bit to avoid overflow. Halves round away from zero: 2 * 5 / 4 gives 3, and
    // -2 * 5 / 4 gives -3.
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace win::gui
