/*
 * Keeps one process-wide record of the application object, its handles and its name, and runs the
 * program from start to end. The application object registers itself in its constructor, so it has
 * to exist before AfxWinMain is called. AfxWinMain lets AfxWinInit hand it the start-up values,
 * then goes through InitApplication, InitInstance and Run or ExitInstance, and closes with
 * AfxWinTerm. The object owns its name strings, while the module state only borrows the
 * application name.
 */
#include <afxwin.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "HandleMaps.h"

namespace {

// The module's own state. Plain values, constant-initialised and never
// destroyed: it is there before any static object of the program is built and
// still there when the last one (the application object) is destroyed.
struct ModuleState {
    CWinApp* pCurrentWinApp;
    HINSTANCE hCurrentInstanceHandle;
    HINSTANCE hCurrentResourceHandle;
    LPCTSTR lpszCurrentAppName;
};
constinit ModuleState g_moduleState = {nullptr, nullptr, nullptr, nullptr};

std::u16string ExecutableName()
{
    // The link names the running program's file; stem() drops the directory and the last
    // extension, so /opt/demo/tool.bin gives "tool". If the link can't be read, the name is empty.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return win::Utf8ToUtf16(exe.stem().string());
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    ::RunMessageLoop();
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return 0;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    // A null name stays null until SetCurrentHandles puts the executable's name in its place.
    m_pszAppName = Duplicate(lpszAppName);
    // One application per module: a second object is not registered.
    if (g_moduleState.pCurrentWinApp == nullptr) {
        g_moduleState.pCurrentWinApp = this;
    }
}

CWinApp::~CWinApp()
{
    // A second object that was never registered must leave the first one's entry alone. The
    // borrowed name is cleared here because the string behind it is freed just below.
    if (g_moduleState.pCurrentWinApp == this) {
        g_moduleState.pCurrentWinApp = nullptr;
        g_moduleState.lpszCurrentAppName = nullptr;
    }
    Release(m_pszAppName);
    Release(m_pszExeName);
    Release(m_pszRegistryKey);
    Release(m_pszProfileName);
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    return CWinThread::Run();
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
    return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    Release(m_pszRegistryKey);
    m_pszRegistryKey = Duplicate(lpszRegistryKey);
    Release(m_pszProfileName);
    // The profile name gets a copy of its own, since the destructor releases each string
    // separately.
    m_pszProfileName = Duplicate(m_pszAppName);
}

void CWinApp::SetCurrentHandles()
{
    // The executable's name comes first because the application name falls back on it. Names
    // already set are kept, so a repeated call changes neither.
    if (m_pszExeName == nullptr) {
        const std::u16string exe = ExecutableName();
        m_pszExeName = Duplicate(exe.c_str());
    }
    if (m_pszAppName == nullptr) {
        m_pszAppName = Duplicate(m_pszExeName);
    }
    g_moduleState.lpszCurrentAppName = m_pszAppName;
    win::SetApplicationName(m_pszAppName ? std::u16string_view(m_pszAppName) : std::u16string_view());
}

LPCTSTR CWinApp::Duplicate(LPCTSTR psz)
{
    if (psz == nullptr) {
        return nullptr;
    }
    // The n + 1 characters take the terminator along. The caller owns the copy and gives it back
    // through Release.
    const std::size_t n = win::WideLength(psz);
    auto* copy = new WCHAR[n + 1];
    std::copy_n(psz, n + 1, copy);
    return copy;
}

void CWinApp::Release(LPCTSTR& psz) noexcept
{
    // Taking the pointer by reference lets it be nulled, so releasing the same member twice does
    // nothing the second time.
    delete[] psz;
    psz = nullptr;
}

CWinApp* AFXAPI AfxGetApp()
{
    return g_moduleState.pCurrentWinApp;
}

CWinThread* AFXAPI AfxGetThread()
{
    // The application object doubles as the thread object, which is why m_pMainWnd is looked up on
    // it.
    return g_moduleState.pCurrentWinApp;
}

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->m_pMainWnd : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    return g_moduleState.hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    return g_moduleState.hCurrentResourceHandle;
}

LPCTSTR AFXAPI AfxGetAppName()
{
    return g_moduleState.lpszCurrentAppName;
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    g_moduleState.hCurrentInstanceHandle = hInstance;
    g_moduleState.hCurrentResourceHandle = hInstance;
    // Without an application object just the handles are stored, and the call still succeeds.
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->m_hInstance = hInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
        pApp->SetCurrentHandles();
    }
    return TRUE;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinThread* pThread = AfxGetThread();
    CWinApp* pApp = AfxGetApp();
    // This code is returned when there is no application object or InitApplication refuses to go
    // on.
    int nReturnCode = -1;
    if (pThread != nullptr && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) &&
        pApp->InitApplication()) {
        // FALSE skips Run and its message loop but still takes the exit code from ExitInstance. A
        // program that does all its work in InitInstance can therefore end normally this way.
        if (!pThread->InitInstance()) {
            // A main window left behind by InitInstance goes first.
            CWnd* pMainWnd = pThread->m_pMainWnd;
            if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && ::IsWindow(pMainWnd->m_hWnd)) {
                pMainWnd->DestroyWindow();
            }
            nReturnCode = pThread->ExitInstance();
        } else {
            nReturnCode = pThread->Run();
        }
    }
    AfxWinTerm();
    return nReturnCode;
}

void AFXAPI AfxWinTerm()
{
    afx::HandleMaps::Instance().DeleteTemporaries();
    win::ShutdownWindowing();
}
