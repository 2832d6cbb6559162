// The real main dialog, watched from outside: how often its OnInitDialog ran,
// what it gave, and what it left on the window before the window could close.
#pragma once

#include <afxwin.h>

#include "DigitalOutputDlg.h"

class CWatchedMainDlg : public CDigitalOutputDlg {
public:
    HICON LoadedIcon() const { return m_hIcon; }

    int m_nInitCalls = 0;
    BOOL m_bInitResult = FALSE;
    HICON m_hBigAfterInit = nullptr;
    HICON m_hSmallAfterInit = nullptr;
    bool m_bShownDuringInit = true;

protected:
    BOOL OnInitDialog() override
    {
        ++m_nInitCalls;
        m_bInitResult = CDigitalOutputDlg::OnInitDialog();
        m_hBigAfterInit = GetIcon(TRUE);
        m_hSmallAfterInit = GetIcon(FALSE);
        m_bShownDuringInit = ::IsWindowVisible(m_hWnd) != FALSE;
        return m_bInitResult;
    }
};
