#include "DigitalOutputApp.h"

#include "DigitalOutputDlg.h"

BEGIN_MESSAGE_MAP(CDigitalOutputApp, CWinApp)
END_MESSAGE_MAP()

CDigitalOutputApp::CDigitalOutputApp()
    : CWinApp(NULL)
{
}

CDigitalOutputApp::~CDigitalOutputApp()
{
}

// The one application object.
CDigitalOutputApp g_app;

BOOL CDigitalOutputApp::InitInstance()
{
    SetRegistryKey(_T("Local AppWizard-Generated Applications"));

    CDigitalOutputDlg dlg;
    m_pMainWnd = &dlg;
    // However the dialog ends, the program ends with it.
    dlg.DoModal();

    // FALSE: no message loop of the application's own is run after the dialog.
    return FALSE;
}
