/*
 * Turns the items of a dialog template into child widgets that wrap, measure and take input as
 * dialogs expect. ControlKindOf names the kind of an item, CreateControl hands the item to the
 * builder for that kind, and the style bits decide alignment, frame, focus and input limits.
 * Static and button text both go through LayOutLines, so one rule places their lines. Fields
 * without automatic scrolling get a FitWidthValidator, which asks VisibleTextWidth for the room on
 * each check.
 */
#include "Controls.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>

#include "win/window.h"

namespace win::gui {
namespace {

QString FromText(const NameOrId& text)
{
    if (text.isId) {
        return {};
    }
    return QString::fromUtf16(text.name.data(), static_cast<qsizetype>(text.name.size()));
}

// A control without WS_TABSTOP still takes the focus on a click.
Qt::FocusPolicy FocusPolicyFor(DWORD style)
{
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
    // The low two bits hold one alignment number, not separate flags, so they are masked and
    // compared as a whole; a value with no case here falls back to left.
    switch (item.style & 0x3) {
    case ES_CENTER: edit->setAlignment(Qt::AlignCenter); break;
    case ES_RIGHT: edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    default: edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    }
    if (!(item.style & ES_AUTOHSCROLL)) {
        edit->setValidator(new FitWidthValidator(*edit));
    }
    return edit;
}

QWidget* CreateStatic(const DialogItem& item, QWidget* parent)
{
    return new StaticControl(FromText(item.text), item.style, parent);
}

// Lines of text in a font: line i at i times the font's line pitch, its
// baseline at the font's ascent within that cell, however far the fallback
// fonts of the line reach. Wrapped at words within width, or one line when
// width is negative.
std::shared_ptr<const QTextLayout> LayOutLines(const QString& text, const QFont& font,
                                               Qt::Alignment horizontal, int width,
                                               const QPaintDevice* device)
{
    auto layout = std::make_shared<QTextLayout>(text, font, device);
    // Kept whole, so that what is drawn and what is inspected is one shaping.
    layout->setCacheEnabled(true);
    QTextOption option(horizontal);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout->setTextOption(option);
    const QFontMetrics metrics(font, device);
    layout->beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        if (width < 0) {
            line.setNumColumns(static_cast<int>(text.size()));
        } else {
            line.setLineWidth(width);
        }
        line.setPosition(QPointF(0, i * metrics.height() + metrics.ascent() - line.ascent()));
    }
    layout->endLayout();
    return layout;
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
        // An editable box of the toolkit completes typed text from its list by default; without a
        // completer the text stays as typed.
        combo->setCompleter(nullptr);
        combo->lineEdit()->setFocusPolicy(FocusPolicyFor(item.style));
        if (!(item.style & CBS_AUTOHSCROLL)) {
            combo->lineEdit()->setValidator(new FitWidthValidator(*combo->lineEdit()));
        }
        combo->setEditText(QString());
    }
    // ComboAddString relies on this: it reads a negative index as nothing chosen and puts it back
    // after the insertion.
    combo->setCurrentIndex(-1);
    return combo;
}

}  // namespace

// Class names match in any letter case. An unknown ordinal or name gives no kind, which makes the
// dialog's AddControls give up on the whole template.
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
    const QString name = FromText(windowClass).toUpper();
    if (name == u"BUTTON") return ControlKind::Button;
    if (name == u"EDIT") return ControlKind::Edit;
    if (name == u"STATIC") return ControlKind::Static;
    if (name == u"COMBOBOX") return ControlKind::ComboBox;
    return std::nullopt;
}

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
            // Only a strictly greater entry stops the search, so equal texts keep the order in
            // which they were added: "beta" put into Alpha, Beta, Gamma stops at Gamma and goes to
            // index 2.
            if (QString::compare(combo.itemText(i), entry, Qt::CaseInsensitive) > 0) {
                index = i;
                break;
            }
        }
    }
    // The toolkit selects the first entry added to an empty box; the platform
    // selects nothing and leaves the edit text alone.
    const int selected = combo.currentIndex();
    // Read before the insertion, because selecting the first entry also overwrites the edit text.
    const QString editText = combo.isEditable() ? combo.currentText() : QString();
    combo.insertItem(index, entry);
    if (selected < 0) {
        combo.setCurrentIndex(-1);
    }
    if (combo.isEditable() && combo.currentText() != editText) {
        combo.setEditText(editText);
    }
    return index;
}

FitWidthValidator::FitWidthValidator(QLineEdit& edit)
    : QValidator(&edit), m_edit(edit)
{
}

// The answer is never Intermediate: Invalid makes the field refuse the edit and keep its former
// text. The room is measured anew each time, so a resized field or a changed font counts at once.
// With room for 95 pixels, text 95 wide is taken and 96 is refused.
QValidator::State FitWidthValidator::validate(QString& input, int&) const
{
    const int room = VisibleTextWidth(m_edit);
    return QFontMetrics(m_edit.font()).horizontalAdvance(input) <= room ? Acceptable : Invalid;
}

StaticControl::StaticControl(const QString& text, DWORD style, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (style & 0x3) {
    case SS_CENTER: horizontal = Qt::AlignHCenter; break;
    case SS_RIGHT: horizontal = Qt::AlignRight; break;
    default: break;
    }
    setAlignment(horizontal | Qt::AlignTop);
    if (style & WS_BORDER) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    setFocusPolicy(Qt::NoFocus);
}

// Lays the text out again only when text, font or width differ from the last time. A caller may
// keep the returned pointer: a later change builds a new layout and leaves the old one alone.
std::shared_ptr<const QTextLayout> StaticControl::Layout() const
{
    // A negative width would ask LayOutLines for one unwrapped line, so a control narrower than
    // its frame counts as width 0.
    const int width = std::max(0, contentsRect().width());
    if (!m_layout || m_laidText != text() || m_laidFont != font() || m_laidWidth != width) {
        m_layout = LayOutLines(text(), font(), alignment() & Qt::AlignHorizontal_Mask, width, this);
        m_laidText = text();
        m_laidFont = font();
        m_laidWidth = width;
    }
    return m_layout;
}

void StaticControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    // Lines beyond the control's height are cut, as the window system cuts them.
    painter.setClipRect(area);
    painter.setPen(palette().color(foregroundRole()));
    Layout()->draw(&painter, area.topLeft());
}

std::shared_ptr<const QTextLayout> ButtonTextLayout(const QPushButton& button)
{
    return LayOutLines(button.text(), button.font(), Qt::AlignHCenter, -1, &button);
}

int VisibleTextWidth(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect r = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    r = r.marginsRemoved(margins);
    // The toolkit keeps a small margin on each side of the text and room for the cursor.
    constexpr int kHorizontalMargin = 2;
    // A text area 100 pixels wide leaves 100 - 4 - 1 = 95 for the text; the 1 is the cursor's.
    return std::max(0, r.width() - 2 * kHorizontalMargin - 1);
}

}  // namespace win::gui
