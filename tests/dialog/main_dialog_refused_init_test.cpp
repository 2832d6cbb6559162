// The real main dialog on a template whose port list is refused: the base
// initialisation fails, yet the icons are set before the window closes, and
// DoModal gives -1.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "dialog_testing.h"
#include "fakezel.h"
#include "watched_main_dialog.h"

namespace {

using MainDialogRefusedInitTest = dlgtest::DialogTest;

TEST_F(MainDialogRefusedInitTest, SetsTheIconsThenEndsWithMinusOne)
{
    fakezel::reset();
    CWatchedMainDlg dlg;
    ASSERT_NE(dlg.LoadedIcon(), nullptr);
    EXPECT_EQ(dlg.LoadedIcon(), AfxGetApp()->LoadIcon(IDI_APP_ICON));
    AfxGetApp()->m_pMainWnd = &dlg;

    // No steps: a dialog that comes up runs into the limit and fails.
    const INT_PTR result = dlgtest::ModalScript().Run(dlg, std::chrono::seconds(5));

    EXPECT_EQ(result, -1);
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_TRUE(dlg.m_bInitResult);
    EXPECT_EQ(dlg.m_hBigAfterInit, dlg.LoadedIcon());
    EXPECT_EQ(dlg.m_hSmallAfterInit, dlg.LoadedIcon());
    EXPECT_FALSE(dlg.m_bShownDuringInit);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    // No handler ran: the library was never called.
    EXPECT_TRUE(fakezel::calls().empty());
}

}  // namespace
