// The predefined control classes of dialog templates as toolkit widgets.
#pragma once

#include <QFont>
#include <QLabel>
#include <QValidator>

#include <memory>
#include <optional>

#include "WindowTable.h"
#include "win/resources.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextLayout;

namespace win::gui {

// Predefined class of a template item: by ordinal or by its class name.
std::optional<ControlKind> ControlKindOf(const NameOrId& windowClass);

// Creates the widget for one template item as a child of parent, geometry in pixels.
QWidget* CreateControl(ControlKind kind, const DialogItem& item, QWidget* parent);

// CB_ADDSTRING: the index where the text went, or CB_ERR. A sorted box puts it
// at its place; adding never selects an entry nor changes the edit text.
LRESULT ComboAddString(QComboBox& combo, DWORD style, const char16_t* text);

// An edit field without horizontal scrolling takes only as much text as its
// visible width shows, typed or pasted.
class FitWidthValidator : public QValidator {
public:
    explicit FitWidthValidator(QLineEdit& edit);
    State validate(QString& input, int& pos) const override;

private:
    QLineEdit& m_edit;
};

// Width in pixels that the field has for its text.
int VisibleTextWidth(const QLineEdit& edit);

// A static control draws its text as the window system's word-wrapping text
// drawing does: broken into lines at the control's width, line i at i times
// the font's own line pitch, each line aligned by itself. A glyph that comes
// from a fallback font never makes its line taller, so a label keeps as many
// whole lines as its height holds in its font. (The toolkit's label lets the
// tallest font in a line set the line's height.)
class StaticControl : public QLabel {
public:
    StaticControl(const QString& text, DWORD style, QWidget* parent);

    // The lines as they are drawn, for the current text, font and width;
    // positions are relative to the contents rectangle.
    std::shared_ptr<const QTextLayout> Layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::shared_ptr<const QTextLayout> m_layout;
    mutable QString m_laidText;
    mutable QFont m_laidFont;
    mutable int m_laidWidth = -1;
};

// A button's text laid out as its style draws the label: one line in the
// button's font, so the same fonts serve each character.
std::shared_ptr<const QTextLayout> ButtonTextLayout(const QPushButton& button);

}  // namespace win::gui
