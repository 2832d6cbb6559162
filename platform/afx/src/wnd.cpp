/*
 * Ties window handles to CWnd objects and carries dialog messages to them. AfxDlgProc attaches the
 * dialog object on WM_INITDIALOG, finds it again through the permanent map for later messages, and
 * has it detached on WM_NCDESTROY. For a handle without an attached object, FromHandle makes a
 * temporary CWnd that is gone once the outermost DispatchScope ends, so such a pointer must not be
 * kept. The maps and the depth counter are shared without locking, so these calls have to come
 * from one thread.
 */
#include <afxwin.h>

#include "HandleMaps.h"

namespace afx {
namespace {
int g_dispatchDepth = 0;
}

HandleMaps& HandleMaps::Instance()
{
    static HandleMaps maps;
    return maps;
}

HandleMaps::~HandleMaps()
{
    DeleteTemporaries();
}

CWnd* HandleMaps::Permanent(HWND hWnd) const
{
    // Looking up with find leaves the map unchanged; operator[] would add a null entry for an
    // unknown handle.
    auto it = m_permanent.find(hWnd);
    return it == m_permanent.end() ? nullptr : it->second;
}

void HandleMaps::Attach(HWND hWnd, CWnd* pWnd)
{
    m_permanent[hWnd] = pWnd;
}

void HandleMaps::Detach(HWND hWnd)
{
    m_permanent.erase(hWnd);
}

CWnd* HandleMaps::Temporary(HWND hWnd)
{
    // operator[] makes an empty slot for a new handle, and later calls return the same object
    // until the temporaries are deleted. The handle is set directly, not through CWnd::Attach,
    // which would enter the object in the permanent map.
    auto& slot = m_temporary[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

void HandleMaps::DeleteTemporaries()
{
    // A temporary never owns its window: it lets go of the handle first.
    for (auto& [hWnd, pWnd] : m_temporary) {
        pWnd->m_hWnd = nullptr;
    }
    m_temporary.clear();
}

DispatchScope::DispatchScope()
{
    ++g_dispatchDepth;
}

int DispatchScope::Depth()
{
    return g_dispatchDepth;
}

DispatchScope::~DispatchScope()
{
    // A nested scope takes the depth from 2 to 1 and deletes nothing; only the step from 1 to 0
    // does.
    if (--g_dispatchDepth == 0) {
        HandleMaps::Instance().DeleteTemporaries();
    }
}

}  // namespace afx

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // Only the object registered for the handle destroys the window; a temporary that merely
    // refers to it doesn't.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        CWnd::DestroyWindow();
        // WM_NCDESTROY may have detached the object already, and then this does nothing. Otherwise
        // it keeps the map from pointing at a dead object.
        Detach();
    }
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* pWnd = FromHandlePermanent(hWnd)) {
        return pWnd;
    }
    return afx::HandleMaps::Instance().Temporary(hWnd);
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd ? afx::HandleMaps::Instance().Permanent(hWnd) : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // An object holds one window at a time, so it must be detached before it can take another.
    if (hWndNew == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    m_hWnd = hWndNew;
    afx::HandleMaps::Instance().Attach(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr) {
        afx::HandleMaps::Instance().Detach(hWnd);
    }
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd != nullptr) {
        const int nLen = ::GetWindowTextLengthW(hWnd);
        // The length leaves out the terminator, while the size passed has to include it: for
        // "abc", nLen is 3 and 4 characters are offered. ReleaseBuffer then sets the length to
        // what was really copied.
        const int nCopied = ::GetWindowTextW(hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
        rString.ReleaseBuffer(nCopied);
    }
    return rString.GetLength();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // An exception thrown by an override passes through here to AfxDlgProc, so CDialog::OnOK never
    // reaches EndDialog and the dialog stays open.
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*)
{
}

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    // Resources are named by number here; without data there is nothing to do.
    if (lpszResourceName == nullptr || !IS_INTRESOURCE(lpszResourceName)) {
        return TRUE;
    }
    const win::ResourceEntry* resource =
        win::ModuleResources().Find(RT_DLGINIT_ID, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(lpszResourceName)));
    if (resource == nullptr) {
        return TRUE;
    }
    const auto records = win::ParseDlgInit(resource->data);
    if (!records) {
        // CDialog::OnInitDialog answers this FALSE by ending the dialog with -1.
        return FALSE;
    }
    for (const win::DlgInitRecord& record : *records) {
        if (record.message != AFX_CB_ADDSTRING) {
            continue;
        }
        // The text is 8-bit; each byte up to its terminator becomes one character.
        CString text;
        const int nMax = static_cast<int>(record.data.size());
        LPTSTR buffer = text.GetBuffer(nMax);
        int n = 0;
        // The size limit matters when the data has no terminator. For the bytes 'A', 'b', 0, nMax
        // is 3 and n ends at 2.
        while (n < nMax && record.data[n] != 0) {
            buffer[n] = static_cast<WCHAR>(record.data[n]);
            ++n;
        }
        text.ReleaseBuffer(n);
        HWND hControl = ::GetDlgItem(m_hWnd, record.controlId);
        if (hControl == nullptr ||
            ::SendMessageW(hControl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString())) == CB_ERR) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the command id and the high word the notification code, so wParam 0x00000001
    // is id 1 (IDOK) with code 0.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

void CWnd::OnNcDestroy()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != nullptr && pThread->m_pMainWnd == this) {
        pThread->m_pMainWnd = nullptr;
    }
    // Clearing m_hWnd also makes a dialog object usable again, since DoModal refuses one that
    // still has a window.
    Detach();
}

INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    afx::DispatchScope scope;
    // An exception that leaves a handler ends here; the dialog goes on.
    try {
        if (message == WM_INITDIALOG) {
            auto* pDialog = reinterpret_cast<CDialog*>(lParam);
            // lParam is the object that DoModal passed along. It is attached before OnInitDialog
            // runs, so messages sent during initialisation already find it.
            if (pDialog == nullptr || !pDialog->Attach(hWnd)) {
                return FALSE;
            }
            return pDialog->OnInitDialog();
        }
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        // Messages that come before WM_INITDIALOG or after WM_NCDESTROY have no object and are
        // reported as not handled.
        if (pWnd == nullptr) {
            return FALSE;
        }
        switch (message) {
        case WM_COMMAND:
            return pWnd->OnCommand(wParam, lParam);
        case WM_NCDESTROY:
            pWnd->OnNcDestroy();
            return TRUE;
        default:
            return FALSE;
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}
