// Dialog initialisation: the control-initialisation data applied to a sorted
// box, a refusal ending the dialog with -1 after the icons are set, and a
// template that does not exist.
#include <afxwin.h>

#include <QComboBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <win/testing.h>

#include "dialog_testing.h"

namespace {

constexpr int kIcon = 128;
constexpr int kPortBox = 1001;

// Records what initialisation left behind, as the main dialog's own
// OnInitDialog would see it: base first, then the icons.
class CInitDlg : public CDialog {
public:
    // Loads the icon through AfxGetApp, so the application object must exist before the dialog is
    // constructed; the fixture's SetUp sees to that.
    explicit CInitDlg(UINT nIDTemplate) : CDialog(nIDTemplate) { m_hIcon = AfxGetApp()->LoadIcon(kIcon); }

    HICON m_hIcon = nullptr;
    int m_nInitCalls = 0;
    BOOL m_bBaseResult = FALSE;
    HICON m_hBigAfter = nullptr;
    HICON m_hSmallAfter = nullptr;
    QStringList m_entries;
    // Starts as true so that the check for false fails if OnInitDialog did not get as far as
    // asking.
    bool m_bShownDuringInit = true;

protected:
    BOOL OnInitDialog() override
    {
        ++m_nInitCalls;
        // The result is recorded and not acted on: the icons are set after a refusal too, which is
        // what the refused cases check.
        m_bBaseResult = CDialog::OnInitDialog();
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
        m_hBigAfter = GetIcon(TRUE);
        m_hSmallAfter = GetIcon(FALSE);
        m_bShownDuringInit = ::IsWindowVisible(m_hWnd) != FALSE;
        // The cast gives null when the control is missing or is no combo box, and m_entries then
        // stays empty.
        if (auto* combo = qobject_cast<QComboBox*>(win::testing::WidgetOf(::GetDlgItem(m_hWnd, kPortBox)))) {
            for (int i = 0; i < combo->count(); ++i) {
                m_entries << combo->itemText(i);
            }
        }
        // TRUE even when the base refused, so a -1 from DoModal must come from the refusal itself
        // and not from this answer.
        return TRUE;
    }
};

using DialogInitTest = dlgtest::DialogTest;

struct RefusedCase {
    const char* name;
    UINT nTemplate;
    QStringList entriesBeforeRefusal;
};

class RefusedPortList : public DialogInitTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPortList, EndsWithMinusOneAfterTheIconsAreSet)
{
    CInitDlg dlg(GetParam().nTemplate);
    // Without an icon the later comparisons would hold as null against null and prove nothing.
    ASSERT_NE(dlg.m_hIcon, nullptr);
    // Names the dialog as main window so that the test can see the pointer cleared; dlg is a local
    // object and would otherwise leave it dangling.
    AfxGetApp()->m_pMainWnd = &dlg;

    // No steps: a dialog that comes up runs into the limit and fails.
    const INT_PTR result = dlgtest::ModalScript().Run(dlg, std::chrono::seconds(5));

    // A dialog that came up would be ended by the watchdog with kAborted, -1000, so -1 tells the
    // refusal apart from a run into the limit.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_FALSE(dlg.m_bBaseResult);
    EXPECT_EQ(dlg.m_hBigAfter, dlg.m_hIcon);
    EXPECT_EQ(dlg.m_hSmallAfter, dlg.m_hIcon);
    EXPECT_FALSE(dlg.m_bShownDuringInit);
    // Records after the refused one are not applied.
    EXPECT_EQ(dlg.m_entries, GetParam().entriesBeforeRefusal);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

// Template 201 must leave "A" in the box and 202 must leave it empty, so the pair covers a refusal
// with an entry already applied and one with none.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPortList,
    ::testing::Values(RefusedCase{"ControlIsNoComboBox", 201, {"A"}},
                      RefusedCase{"ControlDoesNotExist", 202, {}}),
    dlgtest::CaseName());

struct AppliedCase {
    const char* name;
    UINT nTemplate;
    QStringList entries;
};

class AppliedPortList : public DialogInitTest, public ::testing::WithParamInterface<AppliedCase> {};

TEST_P(AppliedPortList, FillsTheSortedBoxWithNothingSelected)
{
    CInitDlg dlg(GetParam().nTemplate);
    // Zero and "unset" are answers the test does not accept, so a reading step that did not run
    // cannot pass unnoticed.
    int selected = 0;
    QString text = QStringLiteral("unset");
    const INT_PTR result = dlgtest::ModalScript()
                               .Then([&] {
                                   auto* combo = dlgtest::ControlAs<QComboBox>(kPortBox);
                                   ASSERT_NE(combo, nullptr);
                                   selected = combo->currentIndex();
                                   text = combo->currentText();
                               })
                               .Then([] { dlgtest::Key(Qt::Key_Escape); })
                               .Run(dlg);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dlg.m_bBaseResult);
    EXPECT_EQ(dlg.m_entries, GetParam().entries);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(text, QString());
}

// The expected order ignores case: by character code "B" (66) would come before "a" (97), but the
// box must give "a", "B", "com".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedPortList,
    ::testing::Values(AppliedCase{"StoredOutOfOrder", 203, {"a", "B", "com"}},
                      AppliedCase{"NoInitialisationData", 204, {}}),
    dlgtest::CaseName());

TEST_F(DialogInitTest, MissingTemplateGivesMinusOneWithoutInitialisation)
{
    CInitDlg dlg(999);
    AfxGetApp()->m_pMainWnd = &dlg;
    EXPECT_EQ(dlgtest::ModalScript().Run(dlg, std::chrono::seconds(5)), -1);
    // The -1 alone would not tell this from a refusal; a count of zero shows that OnInitDialog was
    // not reached.
    EXPECT_EQ(dlg.m_nInitCalls, 0);
    // Nothing may be left naming the dialog once DoModal has returned.
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

TEST_F(DialogInitTest, MissingIconGroupGivesNoIcon)
{
    EXPECT_EQ(AfxGetApp()->LoadIcon(129), nullptr);
    EXPECT_NE(AfxGetApp()->LoadIcon(kIcon), nullptr);
    // Loading the same group twice must give the same handle; tests that compare a window's icon
    // with a freshly loaded one rely on it.
    EXPECT_EQ(AfxGetApp()->LoadIcon(kIcon), AfxGetApp()->LoadIcon(kIcon));
}

}  // namespace
