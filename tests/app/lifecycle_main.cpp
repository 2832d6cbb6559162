// A program built like the real one (static application object, the class
// library's entry), tracing its start-up and end on stdout. Its command line
// chooses how the dialog ends: "cancel" (a Cancel command once it runs),
// "missing" (no such template), "refused" (the port list cannot be applied).
#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Trace(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Narrow(LPCTSTR psz)
{
    return psz ? win::Utf16ToUtf8(psz) : std::string("(null)");
}

struct RegisterBefore {
    RegisterBefore()
    {
        std::atexit([] { Trace("exit: registered before the application"); });
    }
} g_before;

class CEndingDlg : public CDialog {
public:
    explicit CEndingDlg(UINT nIDTemplate) : CDialog(nIDTemplate) {}
    ~CEndingDlg() override { Trace("dialog destroyed"); }

protected:
    BOOL OnInitDialog() override
    {
        Trace("OnInitDialog");
        CDialog::OnInitDialog();
        ::PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
};

class CLifecycleApp : public CWinApp {
public:
    CLifecycleApp() : CWinApp(nullptr) { Trace("application constructed"); }
    ~CLifecycleApp() override { Trace("application destroyed"); }

    BOOL InitInstance() override
    {
        Trace("InitInstance");
        SetRegistryKey(u"Local AppWizard-Generated Applications");
        const std::string variant = Narrow(m_lpCmdLine);
        const UINT nTemplate = variant == "missing" ? 999 : variant == "refused" ? 201 : 102;
        {
            CEndingDlg dlg(nTemplate);
            m_pMainWnd = &dlg;
            const INT_PTR nResult = dlg.DoModal();
            Trace("DoModal " + std::to_string(nResult) + (m_pMainWnd ? ", main window set" : ", no main window"));
        }
        Trace("InitInstance returns FALSE");
        return FALSE;
    }

    int ExitInstance() override
    {
        Trace(m_pMainWnd ? "ExitInstance, main window set" : "ExitInstance, no main window");
        Trace("names " + Narrow(m_pszAppName) + " " + Narrow(m_pszProfileName) + " " + Narrow(m_pszRegistryKey));
        return CWinApp::ExitInstance();
    }

    int Run() override
    {
        Trace("Run");
        return CWinApp::Run();
    }
};

}  // namespace

CLifecycleApp g_app;

namespace {
struct RegisterAfter {
    RegisterAfter()
    {
        std::atexit([] { Trace("exit: registered after the application"); });
    }
} g_after;
}  // namespace
