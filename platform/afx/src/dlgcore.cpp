#include <afxwin.h>

#include "HandleMaps.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// The application's main window must never name a dialog whose window is
// gone, however DoModal is left: whoever looks at it later would reach an
// object that may no longer exist.
class MainWindowRelease {
public:
    explicit MainWindowRelease(CWnd* pWnd) : m_pWnd(pWnd) {}
    ~MainWindowRelease()
    {
        CWinThread* pThread = AfxGetThread();
        if (pThread != nullptr && pThread->m_pMainWnd == m_pWnd) {
            pThread->m_pMainWnd = nullptr;
        }
    }
    MainWindowRelease(const MainWindowRelease&) = delete;
    MainWindowRelease& operator=(const MainWindowRelease&) = delete;

private:
    CWnd* m_pWnd;
};

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

// A window that still existed would be destroyed by CWnd's destructor; after
// DoModal none does.
CDialog::~CDialog()
{
}

INT_PTR CDialog::DoModal()
{
    MainWindowRelease release(this);
    if (m_hWnd != nullptr || !IS_INTRESOURCE(m_lpszTemplateName)) {
        return -1;
    }
    const win::ResourceEntry* resource =
        win::ModuleResources().Find(RT_DIALOG_ID, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(m_lpszTemplateName)));
    if (resource == nullptr) {
        return -1;
    }
    const HWND hWndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    const INT_PTR nResult = win::DialogBoxFromTemplate(resource->data, hWndOwner, &AfxDlgProc,
                                                       reinterpret_cast<LPARAM>(this));
    if (afx::DispatchScope::Depth() == 0) {
        afx::HandleMaps::Instance().DeleteTemporaries();
    }
    return nResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_hWnd != nullptr) {
        ::EndDialog(m_hWnd, nResult);
    }
}

BOOL CDialog::OnInitDialog()
{
    if (!ExecuteDlgInit(m_lpszTemplateName)) {
        EndDialog(-1);
        return FALSE;
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
