// The main dialog: open a serial port, switch one DO channel on or off.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CDigitalOutputDlg : public CDialog
{
public:
    CDigitalOutputDlg(CWnd* pParent = NULL);
    virtual ~CDigitalOutputDlg();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();

    void WriteDoChannel(BYTE nValue);

    afx_msg void OnBnClickedOpenCom();
    afx_msg void OnBnClickedCloseCom();
    afx_msg void OnBnClickedOn();
    afx_msg void OnBnClickedOff();

    DECLARE_MESSAGE_MAP()

    HICON m_hIcon;
};

// State shared by the handlers; all 0 when the process starts.
extern HANDLE g_hPort;        // last open attempt's answer; -1 when it failed
extern BOOL g_bWriteResult;   // low byte of the last DO write's answer
extern int g_nDoValue;        // DO value of the last "On" or "Off"
