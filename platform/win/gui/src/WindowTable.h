// Window handles: each window the platform creates gets a handle that is never
// reused in the process, so a stale handle is recognised instead of reaching a
// freed widget.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <unordered_map>

#include "windows.h"

namespace win::gui {

class DialogWindow;

enum class ControlKind { Dialog, Button, Edit, Static, ComboBox };

struct WindowRecord {
    QPointer<QWidget> widget;
    ControlKind kind = ControlKind::Static;
    HWND parent = nullptr;
    int id = 0;
    DWORD style = 0;
};

class WindowTable {
public:
    static WindowTable& Instance();

    // Registers the widget; the entry goes away when the widget is destroyed.
    HWND Add(QWidget* widget, ControlKind kind, HWND parent, int id, DWORD style);
    const WindowRecord* Find(HWND hWnd) const;
    HWND HandleOf(const QWidget* widget) const;
    // The dialog window behind a handle, if it is one.
    DialogWindow* DialogOf(HWND hWnd) const;

private:
    void Remove(HWND hWnd);

    std::uintptr_t m_next = 0x10010;
    std::unordered_map<HWND, WindowRecord> m_windows;
    std::unordered_map<const QWidget*, HWND> m_handles;
};

}  // namespace win::gui
