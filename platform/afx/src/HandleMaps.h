// Which object belongs to which window: windows attached to an object, and
// temporary objects made for the others while a message is being handled.
#pragma once

#include <afxwin.h>

#include <memory>
#include <unordered_map>

namespace afx {

class HandleMaps {
public:
    static HandleMaps& Instance();
    ~HandleMaps();

    CWnd* Permanent(HWND hWnd) const;
    void Attach(HWND hWnd, CWnd* pWnd);
    void Detach(HWND hWnd);
    CWnd* Temporary(HWND hWnd);
    void DeleteTemporaries();

private:
    std::unordered_map<HWND, CWnd*> m_permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> m_temporary;
};

// Counts the messages being handled; temporaries go when the outermost ends,
// so those that a handler got stay valid across the nested loops it runs.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

    // Messages being handled right now, nested ones included.
    static int Depth();
};

}  // namespace afx
