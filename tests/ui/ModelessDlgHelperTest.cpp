/*
 * Tests CModelessDlgHelper through a dialog that derives from both CDialog and the helper. Show
 * creates the window when there is none, shows a hidden one as it is and reports a refused
 * OnInitDialog as failure. Destroy removes only the window, so the same object can Show again and
 * get a fresh window. DestroyAndDelete removes the window and the object together, with or without
 * a window.
 */
#include "UiFixture.h"

#include "platform/afx/Dialog.h"
#include "platform/window/Wnd.h"
#include "ui/ModelessDlgHelper.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A modeless dialog as the editor's are made: closing destroys the window.
class CTestModeless : public CDialog, public CModelessDlgHelper
{
public:
    // Both bases get the same template ID and parent.
    explicit CTestModeless(CWnd* parent, int* deleted = nullptr)
        : CDialog(IDD_SEARCH, parent)
        , CModelessDlgHelper(IDD_SEARCH, parent)
        , m_deleted(deleted)
    {
    }
    // Counts its own deletion through the caller's counter, so tests can tell destroying the
    // window apart from deleting the object.
    ~CTestModeless() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    // The helper reaches the dialog through this override.
    CDialog* GetDialog() override { return this; }
    BOOL OnInitDialog() override
    {
        ++m_initialised;
        // One label per window made, so counting labels afterwards shows whether an old window's
        // controls were freed with it.
        new QLabel("x", this);
        // Returning FALSE here makes Show fail and leaves no window.
        return !m_refuse;
    }
    // Cancel destroys only the window and keeps the object.
    void OnCancel() override { Destroy(); }

    int m_initialised = 0;
    bool m_refuse = false;

private:
    int* m_deleted;
};

using ModelessDlgHelperTest = testui::MainWindowTest;

TEST_F(ModelessDlgHelperTest, ShowMakesTheWindowOnceAndAgainAfterItWasDestroyed)
{
    CTestModeless dialog(Frame());
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_TRUE(dialog.Show());
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.m_initialised, 1);
    // Visible: neither made again nor shown again.
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.m_initialised, 1);

    HWND first = dialog.GetSafeHwnd();
    dialog.Destroy();
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.m_initialised, 2);
    EXPECT_NE(dialog.GetSafeHwnd(), first);
    // The controls of the first window went with it.
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 1);
}

TEST_F(ModelessDlgHelperTest, HiddenWindowIsShownAgainAsItIs)
{
    CTestModeless dialog(Frame());
    ASSERT_TRUE(dialog.Show());
    HWND window = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_HIDE);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.GetSafeHwnd(), window);
    EXPECT_EQ(dialog.m_initialised, 1);

    dialog.ShowWindow(SW_HIDE);
    // With m_show cleared, Show still reports success but leaves the hidden window hidden.
    dialog.m_show = FALSE;
    EXPECT_TRUE(dialog.Show());
    EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(ModelessDlgHelperTest, ObjectOutlivesItsWindowClosedByTheUser)
{
    int deleted = 0;
    auto* dialog = new CTestModeless(Frame(), &deleted);
    ASSERT_TRUE(dialog->Show());
    HWND window = dialog->GetSafeHwnd();
    // Closing as the user would. Settle lets the resulting events run before the checks.
    dialog->close();
    testui::Settle();
    EXPECT_FALSE(IsWindow(window));
    // The window went, but the object was not deleted.
    EXPECT_EQ(deleted, 0);
    // A message to the window that went is dropped.
    EXPECT_FALSE(PostMessage(window, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(dialog->Show());
    EXPECT_TRUE(dialog->IsVisible());
    CModelessDlgHelper::DestroyAndDelete(dialog);
    EXPECT_EQ(deleted, 1);
    // A null pointer is accepted and does nothing.
    CModelessDlgHelper::DestroyAndDelete(nullptr);

    // Deleted while it has no window at all.
    auto* unshown = new CTestModeless(Frame(), &deleted);
    CModelessDlgHelper::DestroyAndDelete(unshown);
    EXPECT_EQ(deleted, 2);
}

TEST_F(ModelessDlgHelperTest, RefusedWindowIsReported)
{
    CTestModeless dialog(Frame());
    dialog.m_refuse = true;
    EXPECT_FALSE(dialog.Show());
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    dialog.m_refuse = false;
    EXPECT_TRUE(dialog.Show());
}

} // namespace
