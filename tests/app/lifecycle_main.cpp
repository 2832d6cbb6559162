// A program built like the real one (static application object, the class
// library's entry), tracing its start-up and end on stdout, or on the
// descriptor that LIFECYCLE_TRACE_FD names. Its command line chooses how the
// dialog ends: "cancel" (a Cancel command once it runs), "missing" (no such
// template), "refused" (the port list cannot be applied), "throws" (an
// exception out of the dialog's run), "descriptors" (as "cancel", tracing
// first what descriptors 0 to 2 were at each stage of the start).
#include <afxwin.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "descriptor_probe.h"

namespace {

// Before any other static object of the program.
const std::string g_descriptorsAtStaticInit = DescribeStandardDescriptors();

int TraceDescriptor()
{
    const char* fd = std::getenv("LIFECYCLE_TRACE_FD");
    return fd ? std::atoi(fd) : STDOUT_FILENO;
}

// Unbuffered: a process that aborts loses nothing traced before.
void Trace(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(TraceDescriptor(), text.data(), text.size());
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
    CEndingDlg(UINT nIDTemplate, bool bThrows) : CDialog(nIDTemplate), m_bThrows(bThrows) {}
    ~CEndingDlg() override { Trace("dialog destroyed"); }

    INT_PTR DoModal() override
    {
        const INT_PTR nResult = CDialog::DoModal();
        if (m_bThrows) {
            throw std::runtime_error("the dialog's run failed");
        }
        return nResult;
    }

private:
    bool m_bThrows;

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
        if (variant == "descriptors") {
            Trace("descriptors at a library's initialisation: " + StandardDescriptorsAtLoad());
            Trace("descriptors at static initialisation: " + g_descriptorsAtStaticInit);
            Trace("descriptors in InitInstance: " + DescribeStandardDescriptors());
        }
        {
            CEndingDlg dlg(nTemplate, variant == "throws");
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
