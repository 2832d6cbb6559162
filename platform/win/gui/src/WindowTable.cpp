/*
 * Maps handles to widgets and back through two maps that must change together. Add fills both and
 * ties their cleanup to the widget's destruction, so callers never unregister a window themselves.
 * Lookups give null for a handle whose widget has gone.
 */
#include "WindowTable.h"

#include "DialogWindow.h"

namespace win::gui {

WindowTable& WindowTable::Instance()
{
    static WindowTable table;
    return table;
}

HWND WindowTable::Add(QWidget* widget, ControlKind kind, HWND parent, int id, DWORD style)
{
    HWND h = reinterpret_cast<HWND>(m_next);
    m_next += 4;
    m_windows[h] = WindowRecord{widget, kind, parent, id, style};
    m_handles[widget] = h;
    QObject::connect(widget, &QObject::destroyed, [this, h, widget] {
        // By now the widget serves only as a key. Left in place, it could give a later widget at
        // the same address the old handle.
        m_handles.erase(widget);
        Remove(h);
    });
    return h;
}

const WindowRecord* WindowTable::Find(HWND hWnd) const
{
    auto it = m_windows.find(hWnd);
    if (it == m_windows.end() || it->second.widget.isNull()) {
        return nullptr;
    }
    return &it->second;
}

HWND WindowTable::HandleOf(const QWidget* widget) const
{
    auto it = m_handles.find(widget);
    return it == m_handles.end() ? nullptr : it->second;
}

DialogWindow* WindowTable::DialogOf(HWND hWnd) const
{
    const WindowRecord* r = Find(hWnd);
    if (r == nullptr || r->kind != ControlKind::Dialog) {
        return nullptr;
    }
    return static_cast<DialogWindow*>(r->widget.data());
}

void WindowTable::Remove(HWND hWnd)
{
    m_windows.erase(hWnd);
}

}  // namespace win::gui
