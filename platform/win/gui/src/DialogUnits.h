// Dialog units of a font: a quarter of the average character width across,
// an eighth of the character height down, as dialog templates measure.
#pragma once

class QFont;

namespace win::gui {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int X(int units) const { return MulDiv(units, m_baseX, 4); }
    int Y(int units) const { return MulDiv(units, m_baseY, 8); }

private:
    static int MulDiv(int value, int numerator, int denominator);

    int m_baseX;
    int m_baseY;
};

}  // namespace win::gui
