// The predefined control classes of dialog templates as toolkit widgets.
#pragma once

#include <QValidator>

#include <optional>

#include "WindowTable.h"
#include "win/resources.h"

class QComboBox;
class QLineEdit;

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

}  // namespace win::gui
