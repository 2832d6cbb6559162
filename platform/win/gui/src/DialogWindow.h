// A dialog box: the top-level window built from a template, its controls in
// template order, the dialog keyboard and the modal loop.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "DialogUnits.h"
#include "WindowTable.h"
#include "win/window.h"

class QEventLoop;

namespace win::gui {

class DialogWindow : public QWidget {
public:
    // nullptr when the template names a control class the platform lacks.
    static std::unique_ptr<DialogWindow> Create(const DialogTemplate& dialogTemplate,
                                                HWND hWndOwner, DLGPROC dialogProc);
    ~DialogWindow() override;

    HWND Handle() const { return m_hWnd; }
    const DialogUnits& Units() const { return m_units; }

    // Sends WM_INITDIALOG, shows the window and runs the loop until EndDialog.
    INT_PTR RunModal(LPARAM initParam);
    void End(INT_PTR result);
    bool Ended() const { return m_ended; }
    bool InModalLoop() const { return m_loop != nullptr; }

    LRESULT CallProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void SendCommand(int id, int code, HWND hWndControl);

    HWND Control(int id) const;
    HICON SetIcon(WPARAM which, HICON icon);
    HICON Icon(WPARAM which) const;

    // The dialogs whose modal loops are running, innermost last.
    static const std::vector<DialogWindow*>& ModalDialogs();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ControlEntry {
        HWND hWnd;
        QWidget* widget;
        ControlKind kind;
        int id;
        DWORD style;
    };

    DialogWindow(const DialogTemplate& dialogTemplate, QWidget* owner, DLGPROC dialogProc,
                 const QFont& font);
    bool AddControls(const DialogTemplate& dialogTemplate);
    void Place();
    bool HandleDialogKey(QKeyEvent* event);
    int FocusedControl() const;
    bool CanTakeTabFocus(const ControlEntry& control) const;
    void MoveFocus(bool forward);
    void SetInitialFocus();

    DLGPROC m_proc;
    QWidget* m_owner;
    DialogUnits m_units;
    DWORD m_style = 0;
    QPoint m_origin;  // template position, in dialog units
    bool m_framePlaced = false;  // placed with the window manager's frame before it was shown
    HWND m_hWnd = nullptr;
    std::vector<ControlEntry> m_controls;
    bool m_ended = false;
    INT_PTR m_result = 0;
    QEventLoop* m_loop = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

}  // namespace win::gui
