// The Win32-form window functions over the window table and the toolkit.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "Application.h"
#include "Controls.h"
#include "DialogWindow.h"
#include "WindowTable.h"
#include "win/window.h"

using win::gui::ControlKind;
using win::gui::DialogWindow;
using win::gui::WindowRecord;
using win::gui::WindowTable;

namespace {

// The record lives in the table: adding windows does not move it, but it is erased when its widget
// is destroyed. Look it up again after anything that can run handlers or delete widgets.
const WindowRecord* Find(HWND hWnd)
{
    return WindowTable::Instance().Find(hWnd);
}

// The casts are unchecked and rely on each widget having been registered under the kind that
// matches its class. A new kind needs a case both here and in SetWindowTextW.
QString TextOf(const WindowRecord& r)
{
    switch (r.kind) {
    case ControlKind::Dialog: return r.widget->windowTitle();
    case ControlKind::Button: return static_cast<QPushButton*>(r.widget.data())->text();
    case ControlKind::Edit: return static_cast<QLineEdit*>(r.widget.data())->text();
    case ControlKind::Static: return static_cast<QLabel*>(r.widget.data())->text();
    case ControlKind::ComboBox: return static_cast<QComboBox*>(r.widget.data())->currentText();
    }
    return {};
}

}  // namespace

// Runs the handler directly and returns its answer. Dialogs handle icons and closing here and pass
// the rest to their dialog procedure, while controls answer CB_ADDSTRING only and give 0 for other
// messages.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr) {
        return 0;
    }
    if (r->kind == ControlKind::Dialog) {
        auto* dialog = static_cast<DialogWindow*>(r->widget.data());
        switch (msg) {
        case WM_SETICON: return reinterpret_cast<LRESULT>(dialog->SetIcon(wParam, reinterpret_cast<HICON>(lParam)));
        case WM_GETICON: return reinterpret_cast<LRESULT>(dialog->Icon(wParam));
        case WM_CLOSE:
            // Closing is treated as a click on Cancel, so the dialog's own command handler decides
            // what happens; the window is not destroyed here.
            dialog->SendCommand(IDCANCEL, BN_CLICKED, nullptr);
            return 0;
        default: return dialog->CallProc(msg, wParam, lParam);
        }
    }
    if (msg == CB_ADDSTRING) {
        if (r->kind != ControlKind::ComboBox) {
            return CB_ERR;
        }
        return win::gui::ComboAddString(*static_cast<QComboBox*>(r->widget.data()), r->style,
                                        reinterpret_cast<const char16_t*>(lParam));
    }
    return 0;
}

// The window is looked up twice: now, for the return value, and again in SendMessageW on delivery,
// so a message to a window that has gone in between is dropped. The arguments are copied as plain
// values, so whatever lParam points to must live until then.
BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (Find(hWnd) == nullptr) {
        return FALSE;
    }
    QApplication& app = win::gui::EnsureApplication();
    QMetaObject::invokeMethod(&app, [=] { SendMessageW(hWnd, msg, wParam, lParam); }, Qt::QueuedConnection);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SendMessageW(control, msg, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hWnd)
{
    return Find(hWnd) != nullptr;
}

BOOL IsWindowVisible(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    // The toolkit counts a widget as visible only when its ancestors are shown too, so a control
    // in a dialog not yet shown gives FALSE.
    return r != nullptr && r->widget->isVisible();
}

BOOL IsWindowEnabled(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    return r != nullptr && r->widget->isEnabled();
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr) {
        return FALSE;
    }
    // Read before the change, since the result tells the earlier state. A control also counts as
    // disabled while its dialog is.
    const BOOL wasDisabled = !r->widget->isEnabled();
    r->widget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL DestroyWindow(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr) {
        return FALSE;
    }
    if (r->kind == ControlKind::Dialog) {
        auto* dialog = static_cast<DialogWindow*>(r->widget.data());
        // A modal dialog goes when its loop unwinds; ending the loop is all
        // that can be done from inside it.
        if (dialog->InModalLoop() && !dialog->Ended()) {
            dialog->End(0);
        }
        return TRUE;
    }
    // Deletion waits for the event loop, because the call may come from one of this widget's own
    // handlers. Hiding takes it off the screen at once; its handle is still found until the
    // deletion.
    r->widget->deleteLater();
    r->widget->hide();
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    DialogWindow* dialog = WindowTable::Instance().DialogOf(hDlg);
    return dialog ? dialog->Control(nIDDlgItem) : nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    return r ? r->id : 0;
}

HWND GetParent(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    return r ? r->parent : nullptr;
}

HWND GetFocus()
{
    const WindowTable& table = WindowTable::Instance();
    // The focus may be on an inner widget that has no handle, so the walk goes up to the nearest
    // ancestor that has one.
    for (const QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (HWND h = table.HandleOf(w)) {
            return h;
        }
    }
    return nullptr;
}

HWND SetFocus(HWND hWnd)
{
    // Must be read before the focus moves. It is returned even when hWnd is unknown and nothing
    // changes.
    HWND previous = GetFocus();
    if (const WindowRecord* r = Find(hWnd)) {
        r->widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // Leaves an empty string in the buffer when the handle is unknown.
    lpString[0] = 0;
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr) {
        return 0;
    }
    const QString text = TextOf(*r);
    // Keeps one place for the terminator: a text of 10 units with nMaxCount 4 copies 3 and puts
    // the zero at index 3. With nMaxCount 1 only the terminator is written.
    const int count = std::min(static_cast<int>(text.size()), nMaxCount - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, lpString);
    lpString[count] = 0;
    return count;
}

int GetWindowTextLengthW(HWND hWnd)
{
    const WindowRecord* r = Find(hWnd);
    return r ? static_cast<int>(TextOf(*r).size()) : 0;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr) {
        return FALSE;
    }
    const QString text = lpString ? QString::fromUtf16(lpString) : QString();
    switch (r->kind) {
    case ControlKind::Dialog: r->widget->setWindowTitle(text); break;
    case ControlKind::Button: static_cast<QPushButton*>(r->widget.data())->setText(text); break;
    case ControlKind::Edit: static_cast<QLineEdit*>(r->widget.data())->setText(text); break;
    case ControlKind::Static: static_cast<QLabel*>(r->widget.data())->setText(text); break;
    case ControlKind::ComboBox: static_cast<QComboBox*>(r->widget.data())->setEditText(text); break;
    }
    return TRUE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int nMaxCount)
{
    // Cleared here as well, because GetWindowTextW is not reached when the control does not exist.
    if (lpString != nullptr && nMaxCount > 0) {
        lpString[0] = 0;
    }
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? static_cast<UINT>(GetWindowTextW(control, lpString, nMaxCount)) : 0;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogWindow* dialog = WindowTable::Instance().DialogOf(hDlg);
    if (dialog == nullptr) {
        return FALSE;
    }
    dialog->End(nResult);
    return TRUE;
}

namespace {
// The innermost running message loop, or null when none runs; PostQuitMessage aims at it.
struct QuitState {
    QEventLoop* loop = nullptr;
};
QuitState& Quit()
{
    static QuitState state;
    return state;
}
}  // namespace

int RunMessageLoop()
{
    win::gui::EnsureApplication();
    QEventLoop loop;
    // Loops can nest: the inner one takes the place of the outer and puts it back on leaving, so a
    // quit ends one level only.
    QEventLoop* outer = std::exchange(Quit().loop, &loop);
    const int code = loop.exec();
    Quit().loop = outer;
    return code;
}

void PostQuitMessage(int nExitCode)
{
    if (QEventLoop* loop = Quit().loop) {
        // The exit is queued on the loop object, so the caller finishes first, and the toolkit
        // discards the call if the loop is gone by then. Without a running loop the request has no
        // effect.
        QMetaObject::invokeMethod(loop, [loop, nExitCode] { loop->exit(nExitCode); }, Qt::QueuedConnection);
    }
}

// Parsing comes before the application is created, so a bad template starts nothing; the
// application must exist before Create builds widgets. The dialog belongs to this call and is
// destroyed on return, after which its handle is stale.
INT_PTR win::DialogBoxFromTemplate(Bytes dialogTemplate, HWND hWndOwner, DLGPROC dialogProc,
                                   LPARAM initParam)
{
    const std::optional<DialogTemplate> parsed = ParseDialogTemplate(dialogTemplate);
    if (!parsed) {
        return -1;
    }
    win::gui::EnsureApplication();
    std::unique_ptr<DialogWindow> dialog = DialogWindow::Create(*parsed, hWndOwner, dialogProc);
    if (!dialog) {
        return -1;
    }
    return dialog->RunModal(initParam);
}
