// The program's start-up with its real application object: InitInstance runs
// the main dialog as the application's main window, returns FALSE, and
// leaves neither a main window nor a library call behind.
#include <afxwin.h>

#include <QTimer>

#include <string>

#include <gtest/gtest.h>

#include <win/testing.h>
#include <win/window.h>

#include "DigitalOutputApp.h"
#include "DigitalOutputDlg.h"
#include "dialog_testing.h"
#include "fakezel.h"

namespace {

struct Seen {
    bool dialogUp = false;
    bool mainWindowIsTheDialog = false;
    bool endedByEsc = true;
};

std::u16string Text(LPCTSTR s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// Polls for the dialog (a bounded number of times); once it is up, notes what
// the application holds and presses Esc. A dialog that Esc does not end is
// ended after a while, so that the test fails instead of hanging.
void WatchForDialog(Seen& seen, int triesLeft)
{
    QTimer::singleShot(10, [&seen, triesLeft] {
        const HWND hDlg = win::testing::ActiveDialog();
        if (hDlg == nullptr) {
            if (triesLeft > 0) {
                WatchForDialog(seen, triesLeft - 1);
            }
            return;
        }
        seen.dialogUp = true;
        CWnd* pMainWnd = g_app.m_pMainWnd;
        seen.mainWindowIsTheDialog = pMainWnd != nullptr && pMainWnd->m_hWnd == hDlg &&
                                     dynamic_cast<CDigitalOutputDlg*>(pMainWnd) != nullptr;
        dlgtest::Key(Qt::Key_Escape);
        QTimer::singleShot(5000, [&seen, hDlg] {
            if (::IsWindow(hDlg)) {
                seen.endedByEsc = false;
                ::EndDialog(hDlg, IDABORT);
            }
        });
    });
}

TEST(ProgramStart, InitInstanceRunsTheMainDialogAndReturnsFalse)
{
    fakezel::reset();
    ASSERT_EQ(AfxGetApp(), &g_app);
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWDEFAULT));
    win::testing::Application();

    Seen seen;
    WatchForDialog(seen, 1000);
    const BOOL result = g_app.InitInstance();
    AfxWinTerm();

    EXPECT_EQ(result, FALSE);
    EXPECT_TRUE(seen.dialogUp);
    EXPECT_TRUE(seen.mainWindowIsTheDialog);
    EXPECT_TRUE(seen.endedByEsc);
    EXPECT_EQ(g_app.m_pMainWnd, nullptr);
    EXPECT_EQ(Text(g_app.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
    // No name was given: the executable's file name is the name, and the
    // profile is kept under it.
    EXPECT_EQ(Text(g_app.m_pszAppName), u"commands_program_tests");
    EXPECT_EQ(Text(g_app.m_pszProfileName), Text(g_app.m_pszAppName));
    // Ending the dialog closes nothing.
    EXPECT_TRUE(fakezel::calls().empty());
}

}  // namespace
