/*
 * Runs one modal dialog from a parsed template: builds its window and controls, places it, and
 * loops until something ends it. Create does the building; RunModal then sends WM_INITDIALOG,
 * shows the window, runs an event loop and sends the destroy messages. Button clicks, the close
 * button and the Enter and Escape keys reach the dialog procedure as WM_COMMAND through
 * SendCommand and CallProc, and End sets the flag that RunModal waits for. The template order kept
 * in m_controls drives focus movement and lookup by id.
 */
#include "DialogWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>

#include "Controls.h"
#include "Icons.h"
#include "WindowManager.h"

namespace win::gui {
namespace {

QFont DialogFont(const DialogTemplate& t)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!t.hasFont) {
        return font;
    }
    const QString face = QString::fromUtf16(t.faceName.data(), static_cast<qsizetype>(t.faceName.size()));
    // The shell's dialog face stands for the desktop's default sans-serif.
    if (!face.isEmpty() && !face.startsWith(u"MS Shell Dlg", Qt::CaseInsensitive)) {
        font.setFamily(face);
    }
    if (t.pointSize > 0) {
        font.setPointSize(t.pointSize);
    }
    return font;
}

// The dialogs whose loops are running, innermost last. The pointers do not own; RunModal pushes
// and pops, and the destructor removes an entry that is still there.
std::vector<DialogWindow*>& ModalStack()
{
    static std::vector<DialogWindow*> stack;
    return stack;
}

}  // namespace

std::unique_ptr<DialogWindow> DialogWindow::Create(const DialogTemplate& dialogTemplate,
                                                   HWND hWndOwner, DLGPROC dialogProc)
{
    const WindowRecord* ownerRecord = WindowTable::Instance().Find(hWndOwner);
    QWidget* owner = ownerRecord ? ownerRecord->widget.data() : nullptr;
    std::unique_ptr<DialogWindow> dialog(
        new DialogWindow(dialogTemplate, owner, dialogProc, DialogFont(dialogTemplate)));
    // Leaving here destroys the half-built window together with the controls made so far, which
    // are its children.
    if (!dialog->AddControls(dialogTemplate)) {
        return nullptr;
    }
    dialog->Place();
    return dialog;
}

DialogWindow::DialogWindow(const DialogTemplate& t, QWidget* owner, DLGPROC dialogProc,
                           const QFont& font)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         ((t.style & WS_SYSMENU) ? Qt::WindowCloseButtonHint : Qt::WindowType(0))),
      m_proc(dialogProc), m_owner(owner), m_units(font), m_style(t.style), m_origin(t.x, t.y)
{
    setFont(font);
    setObjectName(QStringLiteral("Dialog"));
    const QString caption = QString::fromUtf16(t.caption.data(), static_cast<qsizetype>(t.caption.size()));
    setWindowTitle(caption);
    setAccessibleName(caption);
    // With base units of 8 by 16, a template of 200 by 100 becomes 200 * 8 / 4 = 400 by 100 * 16 /
    // 8 = 200 pixels.
    setFixedSize(m_units.X(t.cx), m_units.Y(t.cy));
    // Only the dialog's own loop decides when it ends; it is never modal to the
    // toolkit, so windows without an owner (message boxes) stay usable beside it.
    setWindowModality(Qt::NonModal);
    // Registered before any control exists, because AddControls passes this handle as the parent
    // of each control.
    m_hWnd = WindowTable::Instance().Add(this, ControlKind::Dialog, nullptr, 0, t.style);
}

DialogWindow::~DialogWindow()
{
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

bool DialogWindow::AddControls(const DialogTemplate& t)
{
    QWidget* previous = nullptr;
    for (const DialogItem& item : t.items) {
        const std::optional<ControlKind> kind = ControlKindOf(item.windowClass);
        if (!kind) {
            return false;
        }
        QWidget* widget = CreateControl(*kind, item, this);
        // Ids are read as signed: 0xFFFF in the template becomes -1, and that is the number
        // Control compares with.
        const int id = static_cast<std::int16_t>(item.id);
        int height = m_units.Y(item.cy);
        if (*kind == ControlKind::ComboBox) {
            // The template gives the height with the list dropped down; the
            // box itself is as high as its field.
            height = std::min(height, widget->sizeHint().height());
        }
        widget->setGeometry(m_units.X(item.x), m_units.Y(item.y), m_units.X(item.cx), height);
        widget->setEnabled(!(item.style & WS_DISABLED));
        widget->setVisible((item.style & WS_VISIBLE) != 0);
        widget->setObjectName(QStringLiteral("Control%1").arg(id));
        const HWND h = WindowTable::Instance().Add(widget, *kind, m_hWnd, id, item.style);
        m_controls.push_back(ControlEntry{h, widget, *kind, id, item.style});

        widget->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
            combo->lineEdit()->installEventFilter(this);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            connect(button, &QPushButton::clicked, this,
                    [this, h, id] { SendCommand(id, BN_CLICKED, h); });
        }
        if (previous != nullptr && widget->focusPolicy() != Qt::NoFocus) {
            setTabOrder(previous, widget);
        }
        if (widget->focusPolicy() != Qt::NoFocus) {
            previous = widget;
        }
    }
    return true;
}

void DialogWindow::Place()
{
    // Places are the frame's, as the window system's are. The window manager
    // is asked for its frame before the window is first mapped, so that the
    // window opens where it belongs; without an answer the window is placed
    // again once shown, when the toolkit may know its frame.
    const std::optional<QMargins> frame = isVisible() ? std::nullopt : FrameExtents(*this);
    m_framePlaced = frame.has_value();
    // The frame counts towards the size that gets centred. While it is unknown and the window is
    // hidden, the client size stands in, and RunModal places the window once more after showing
    // it.
    const QSize size = frame ? this->size().grownBy(*frame)
                             : (isVisible() ? frameGeometry().size() : this->size());
    QPoint topLeft;
    // The first matching case wins: absolute coordinates, then the mouse, then an offset from the
    // owner's client corner, and last the middle of a screen. DS_CENTER only rules out the owner's
    // offset.
    if (m_style & DS_ABSALIGN) {
        topLeft = QPoint(m_units.X(m_origin.x()), m_units.Y(m_origin.y()));
    } else if (m_style & DS_CENTERMOUSE) {
        topLeft = QCursor::pos() - QPoint(size.width() / 2, size.height() / 2);
    } else if (m_owner != nullptr && !(m_style & DS_CENTER)) {
        topLeft = m_owner->mapToGlobal(QPoint(m_units.X(m_origin.x()), m_units.Y(m_origin.y())));
    } else {
        QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return;
        }
        topLeft = CentredIn(screen->availableGeometry(), size);
    }
    MoveFrameTo(*this, topLeft, frame);
}

INT_PTR DialogWindow::RunModal(LPARAM initParam)
{
    const auto first = std::find_if(m_controls.begin(), m_controls.end(),
                                    [this](const ControlEntry& c) { return CanTakeTabFocus(c); });
    const LRESULT setFocus =
        CallProc(WM_INITDIALOG, reinterpret_cast<WPARAM>(first == m_controls.end() ? nullptr : first->hWnd),
                 initParam);
    // End may already have been called during WM_INITDIALOG. No window is shown and no loop starts
    // then, but the destroy messages still go out.
    if (!m_ended) {
        if (m_style & WS_VISIBLE) {
            show();
            if (!m_framePlaced) {
                Place();
            }
            activateWindow();
        }
        // Zero means that the procedure has set the focus itself.
        if (setFocus != 0) {
            SetInitialFocus();
        }
        QEventLoop loop;
        m_loop = &loop;
        ModalStack().push_back(this);
        // EndDialog from a nested loop (a message box's) only marks the end;
        // this loop leaves once control is back at its own level.
        while (!m_ended) {
            loop.exec();
        }
        ModalStack().pop_back();
        m_loop = nullptr;
    }
    hide();
    CallProc(WM_DESTROY, 0, 0);
    CallProc(WM_NCDESTROY, 0, 0);
    return m_result;
}

// Only records the outcome and wakes the loop, if there is one yet; RunModal does the rest. A
// second call before the loop leaves replaces the result.
void DialogWindow::End(INT_PTR result)
{
    m_result = result;
    m_ended = true;
    if (m_loop != nullptr) {
        m_loop->exit();
    }
}

LRESULT DialogWindow::CallProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_proc == nullptr) {
        return 0;
    }
    // No exception may unwind through the toolkit's event dispatch.
    try {
        return m_proc(m_hWnd, msg, wParam, lParam);
    } catch (...) {
        std::fputs("dialog procedure: exception not handled\n", stderr);
        return 0;
    }
}

// The id goes into the low word and the code into the high one, 16 bits each, so id -1 arrives as
// 0xFFFF. Commands that no control sent carry a null handle.
void DialogWindow::SendCommand(int id, int code, HWND hWndControl)
{
    CallProc(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hWndControl));
}

HWND DialogWindow::Control(int id) const
{
    for (const ControlEntry& c : m_controls) {
        if (c.id == id) {
            return c.hWnd;
        }
    }
    return nullptr;
}

HICON DialogWindow::SetIcon(WPARAM which, HICON icon)
{
    HICON& slot = which == ICON_BIG ? m_bigIcon : m_smallIcon;
    HICON previous = slot;
    slot = icon;
    const IconTable& icons = IconTable::Instance();
    // The big icon wins whenever there is one; a small one set beside it is stored but not shown.
    setWindowIcon(icons.ToQIcon(m_bigIcon ? m_bigIcon : m_smallIcon));
    return previous;
}

HICON DialogWindow::Icon(WPARAM which) const
{
    return which == ICON_BIG ? m_bigIcon : m_smallIcon;
}

const std::vector<DialogWindow*>& DialogWindow::ModalDialogs()
{
    return ModalStack();
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close button is the dialog's Cancel.
    event->ignore();
    // The window has refused to close, so it goes away only when this command leads to a call of
    // End.
    SendCommand(IDCANCEL, BN_CLICKED, nullptr);
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool DialogWindow::HandleDialogKey(QKeyEvent* event)
{
    // Shift is not tested here, because Shift with Tab has to get through to move the focus
    // backwards.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        MoveFocus(!(event->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        MoveFocus(false);
        return true;
    case Qt::Key_Escape:
        SendCommand(IDCANCEL, BN_CLICKED, nullptr);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int focused = FocusedControl();
        if (focused >= 0 && m_controls[focused].kind == ControlKind::Button) {
            // The kind vouches for the cast: CreateControl makes a QPushButton for each Button.
            // The click then sends the button's own id instead of IDOK.
            static_cast<QPushButton*>(m_controls[focused].widget)->click();
        } else {
            SendCommand(IDOK, BN_CLICKED, nullptr);
        }
        return true;
    }
    default:
        return false;
    }
}

int DialogWindow::FocusedControl() const
{
    const QWidget* focus = QApplication::focusWidget();
    // While another window has the focus, the dialog's own last focus widget counts instead.
    if (focus == nullptr || focus->window() != this) {
        focus = focusWidget();
    }
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const QWidget* w = m_controls[i].widget;
        if (focus == w || (focus != nullptr && w->isAncestorOf(focus))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DialogWindow::CanTakeTabFocus(const ControlEntry& control) const
{
    // isVisibleTo tells whether the control would show once the dialog does; isVisible would be
    // false for each of them when RunModal asks before show.
    return (control.style & WS_TABSTOP) && control.widget->isEnabled() &&
           control.widget->isVisibleTo(this);
}

void DialogWindow::MoveFocus(bool forward)
{
    const int count = static_cast<int>(m_controls.size());
    if (count == 0) {
        return;
    }
    const int start = FocusedControl();
    for (int step = 1; step <= count; ++step) {
        // The second modulo keeps the index in range when stepping back: from 0 of 4, -1 % 4 is
        // -1, and adding 4 gives 3. With nothing focused the walk starts at the first control, or
        // at the last when going backwards.
        int i = start < 0 ? (forward ? step - 1 : count - step)
                          : ((start + (forward ? step : -step)) % count + count) % count;
        if (CanTakeTabFocus(m_controls[i])) {
            m_controls[i].widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// Chosen anew after WM_INITDIALOG, so a control that was disabled or hidden there is passed over,
// even if its handle was the one offered.
void DialogWindow::SetInitialFocus()
{
    for (const ControlEntry& c : m_controls) {
        if (CanTakeTabFocus(c)) {
            c.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace win::gui
