// The real main dialog on a template whose first control takes the focus on
// a click but is no tab stop: OnInitDialog gives TRUE, and the focus at start
// goes to the first tab stop, the port box.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "dialog_testing.h"
#include "watched_main_dialog.h"

namespace {

using MainDialogFocusTest = dlgtest::DialogTest;

TEST_F(MainDialogFocusTest, StartsInTheFirstTabStopPastAFocusableControl)
{
    CWatchedMainDlg dlg;
    int focusedAtStart = 0;
    int focusedAfterClick = 0;
    const INT_PTR result = dlgtest::ModalScript()
                               .Then([&] { focusedAtStart = dlgtest::FocusedId(); })
                               .Then([] { dlgtest::Click(IDC_EDIT_ADDRESS); })
                               .Then([&] { focusedAfterClick = dlgtest::FocusedId(); })
                               .Then([] { dlgtest::Key(Qt::Key_Escape); })
                               .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_TRUE(dlg.m_bInitResult);
    EXPECT_EQ(focusedAtStart, IDC_COMBO_PORT);
    // The control before it would have taken the focus.
    EXPECT_EQ(focusedAfterClick, IDC_EDIT_ADDRESS);
}

}  // namespace
