/*
 * Turns the items of a dialog template into Qt widgets. ControlKindOf maps an item's class to a
 * kind, and CreateControl passes the item to the builder for that kind, which translates style
 * bits into widget properties; geometry, visibility and the enabled state are left to the caller.
 * Fields without the auto-scroll style get a FitWidthValidator, which measures text against
 * VisibleTextWidth. ComboAddString later fills a combo box while keeping its selection and edit
 * text.
 */
#include "Controls.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "win/window.h"

namespace win::gui {
namespace {

// An ordinal carries no text, so it gives an empty string.
QString FromText(const NameOrId& text)
{
    if (text.isId) {
        return {};
    }
    return QString::fromUtf16(text.name.data(), static_cast<qsizetype>(text.name.size()));
}

Qt::FocusPolicy FocusPolicyFor(DWORD style)
{
    // Without WS_TABSTOP a control is left out of Tab movement but still takes the focus by a
    // click.
    return (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* CreateButton(const DialogItem& item, QWidget* parent)
{
    auto* button = new QPushButton(FromText(item.text), parent);
    // No default button: Enter is the dialog's, unless a button has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(FocusPolicyFor(item.style));
    return button;
}

QWidget* CreateEdit(const DialogItem& item, QWidget* parent)
{
    auto* edit = new QLineEdit(FromText(item.text), parent);
    edit->setFrame((item.style & WS_BORDER) != 0);
    edit->setFocusPolicy(FocusPolicyFor(item.style));
    // The low two bits are a number, not separate flags, so they are compared as a whole; the
    // unused value 3 falls to left alignment.
    switch (item.style & 0x3) {
    case ES_CENTER: edit->setAlignment(Qt::AlignCenter); break;
    case ES_RIGHT: edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    default: edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    }
    if (!(item.style & ES_AUTOHSCROLL)) {
        // The validator is a child of the edit and is deleted with it. The template's own text was
        // set before, so it is not checked.
        edit->setValidator(new FitWidthValidator(*edit));
    }
    return edit;
}

QWidget* CreateStatic(const DialogItem& item, QWidget* parent)
{
    auto* label = new QLabel(FromText(item.text), parent);
    // Otherwise Qt would guess the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (item.style & 0x3) {
    case SS_CENTER: horizontal = Qt::AlignHCenter; break;
    case SS_RIGHT: horizontal = Qt::AlignRight; break;
    default: break;
    }
    label->setAlignment(horizontal | Qt::AlignTop);
    if (item.style & WS_BORDER) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
    }
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* CreateComboBox(const DialogItem& item, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    const DWORD type = item.style & 0x3;
    const bool editable = type == CBS_SIMPLE || type == CBS_DROPDOWN;
    combo->setEditable(editable);
    combo->setFocusPolicy(FocusPolicyFor(item.style));
    if (editable) {
        // Typed text is never added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Qt gives an editable box a completer, which would extend what the user types.
        combo->setCompleter(nullptr);
        // The line edit is a widget of its own with its own focus policy, and exists only once the
        // box is editable.
        combo->lineEdit()->setFocusPolicy(FocusPolicyFor(item.style));
        if (!(item.style & CBS_AUTOHSCROLL)) {
            combo->lineEdit()->setValidator(new FitWidthValidator(*combo->lineEdit()));
        }
        combo->setEditText(QString());
    }
    combo->setCurrentIndex(-1);
    return combo;
}

}  // namespace

std::optional<ControlKind> ControlKindOf(const NameOrId& windowClass)
{
    if (windowClass.isId) {
        switch (windowClass.id) {
        case CLS_BUTTON: return ControlKind::Button;
        case CLS_EDIT: return ControlKind::Edit;
        case CLS_STATIC: return ControlKind::Static;
        case CLS_COMBOBOX: return ControlKind::ComboBox;
        default: return std::nullopt;
        }
    }
    // Class names match in any case, so "ComboBox" and "COMBOBOX" are the same.
    const QString name = FromText(windowClass).toUpper();
    if (name == u"BUTTON") return ControlKind::Button;
    if (name == u"EDIT") return ControlKind::Edit;
    if (name == u"STATIC") return ControlKind::Static;
    if (name == u"COMBOBOX") return ControlKind::ComboBox;
    return std::nullopt;
}

// The widget belongs to parent. Dialog is not a control class, so it yields null.
QWidget* CreateControl(ControlKind kind, const DialogItem& item, QWidget* parent)
{
    switch (kind) {
    case ControlKind::Button: return CreateButton(item, parent);
    case ControlKind::Edit: return CreateEdit(item, parent);
    case ControlKind::Static: return CreateStatic(item, parent);
    case ControlKind::ComboBox: return CreateComboBox(item, parent);
    case ControlKind::Dialog: break;
    }
    return nullptr;
}

LRESULT ComboAddString(QComboBox& combo, DWORD style, const char16_t* text)
{
    if (text == nullptr) {
        return CB_ERR;
    }
    const QString entry = QString::fromUtf16(text);
    int index = combo.count();
    if (style & CBS_SORT) {
        for (int i = 0; i < combo.count(); ++i) {
            // The entry goes before the first greater one, ignoring case: "Fig" added to "apple",
            // "pear" gets index 1. Equal entries keep the order in which they were added.
            if (QString::compare(combo.itemText(i), entry, Qt::CaseInsensitive) > 0) {
                index = i;
                break;
            }
        }
    }
    // The toolkit selects the first entry added to an empty box; the platform
    // selects nothing and leaves the edit text alone.
    const int selected = combo.currentIndex();
    const QString editText = combo.isEditable() ? combo.currentText() : QString();
    combo.insertItem(index, entry);
    if (selected < 0) {
        combo.setCurrentIndex(-1);
    }
    // Comes last, because both the insertion and the reset of the index can change the edit text.
    if (combo.isEditable() && combo.currentText() != editText) {
        combo.setEditText(editText);
    }
    return index;
}

FitWidthValidator::FitWidthValidator(QLineEdit& edit)
    : QValidator(&edit), m_edit(edit)
{
}

// Judges the whole text as it would stand after the change. The room is measured on each call, so
// a new font or size counts at once.
QValidator::State FitWidthValidator::validate(QString& input, int&) const
{
    const int room = VisibleTextWidth(m_edit);
    return QFontMetrics(m_edit.font()).horizontalAdvance(input) <= room ? Acceptable : Invalid;
}

int VisibleTextWidth(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    // The style subtracts the frame from the text area, so a field without a frame must report
    // zero.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect r = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    r = r.marginsRemoved(margins);
    // The toolkit keeps a small margin on each side of the text and room for the cursor.
    constexpr int kHorizontalMargin = 2;
    // Two pixels on each side and one for the cursor: a width of 100 leaves 95. A very narrow
    // field gives 0, not a negative width.
    return std::max(0, r.width() - 2 * kHorizontalMargin - 1);
}

}  // namespace win::gui
