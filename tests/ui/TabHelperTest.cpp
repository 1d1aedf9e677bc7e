/*
 * Tests CTabHelper through CTestSheet, a dialog that builds four CTestPage pages, one of which
 * (m_broken) fails its Create in the way m_brokenFailure names. Every page writes its title
 * requests, activations, applies and deletion into a shared log, so the tests can check which page
 * was asked what, and in which order. The sheet makes its tab control in OnInitDialog and then
 * calls InitPages. Its WindowProc hands WM_NOTIFY to OnTabNotify, and on WM_DESTROY it deletes the
 * pages unless m_destroyPagesWithWindow is false, in which case its destructor deletes them. The
 * tests cover the failed page, refused and accepted tab changes, RebuildTabs, a host that changes
 * its pages from inside OnActivate, and destruction.
 */
#include "UiFixture.h"

#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "ui/TabHelper.h"
#include "ui/TabPage.h"

#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// How a page's Create fails.
enum class Failure
{
    // None leaves Create to the base class alone.
    None,
    // Before its window is made.
    Early,
    // In the dialog's initialisation, after the page became the host's child.
    InInit,
    // After its window was made.
    Late,
};

class CTestPage : public CTabPageDialog
{
public:
    // The log is not owned, and the destructor writes to it, so it must outlive the page.
    CTestPage(const char* title, std::vector<std::string>* log, Failure failure = Failure::None)
        : CTabPageDialog(0)
        , m_title(title)
        , m_log(log)
        , m_failure(failure)
    {
    }
    // Each deletion leaves one "delete" entry, which lets the tests count how often a page was
    // deleted.
    ~CTestPage() override { m_log->push_back("delete " + m_title.Str()); }

    // Early returns before the base Create, so no window is made; Late lets the base Create make
    // the window and then still reports failure.
    BOOL Create(CWnd* parent) override
    {
        if (m_failure == Failure::Early)
            return FALSE;
        return CTabPageDialog::Create(parent) && m_failure != Failure::Late;
    }
    // For InInit it answers FALSE without calling the base class's initialisation.
    BOOL OnInitDialog() override { return m_failure != Failure::InInit; }
    // Logs each request, so a test can tell which pages were asked for a tab title.
    CString GetTitle() override
    {
        m_log->push_back("title " + m_title.Str());
        return m_title;
    }
    // Checks both the pointer and the function inside it, so a page with no handler, or an empty
    // one, only logs. The handler may delete this page, so nothing after it touches a member.
    void OnActivate() override
    {
        m_log->push_back("activate " + m_title.Str());
        // What the host does when told; the page may be gone afterwards.
        if (m_whenActivated && *m_whenActivated)
            (*m_whenActivated)();
    }
    // Logs the call and answers FALSE when m_refuse is set; the tests expect the helper to keep
    // the current page then.
    BOOL Apply() override
    {
        m_log->push_back("apply " + m_title.Str());
        return !m_refuse;
    }

    bool m_refuse = false;
    std::function<void()>* m_whenActivated = nullptr;

private:
    CString m_title;
    std::vector<std::string>* m_log;
    Failure m_failure;
};

class CTestSheet : public CDialog, public CTabHelper
{
public:
    CTestSheet()
        : CDialog(IDD_OPTION)
    {
    }
    // When the pages do not go with the window, the destructor deletes them instead.
    ~CTestSheet() override
    {
        if (!m_destroyPagesWithWindow)
            DestroyPages();
    }

    // Makes the tab control with kTabControlId inside the 440 by 340 dialog before InitPages,
    // which reaches it through GetTabCtrl. If the control cannot be made, initialisation fails.
    BOOL OnInitDialog() override
    {
        resize(440, 340);
        m_tabs = new CTabCtrl;
        if (!m_tabs->Create(WS_CHILD | WS_VISIBLE, RECT {10, 10, 430, 330}, this, kTabControlId))
            return FALSE;
        InitPages();
        return TRUE;
    }
    CTabCtrl* GetTabCtrl() override { return m_tabs; }
    // Pages come in the order first, broken, second, third. All of them share the sheet's
    // m_whenActivated, so a test can set the handler after the pages exist.
    std::vector<CTabPage*> CreatePages() override
    {
        m_first = new CTestPage("一般", m_pageLog);
        m_broken = new CTestPage("壊れ", m_pageLog, m_brokenFailure);
        m_second = new CTestPage("接続", m_pageLog);
        m_third = new CTestPage("保存", m_pageLog);
        for (CTestPage* page : {m_first, m_broken, m_second, m_third})
            page->m_whenActivated = &m_whenActivated;
        return {m_first, m_broken, m_second, m_third};
    }
    // With m_onlySome set, the order is changed and the broken page is included; the tests still
    // expect it to get no tab.
    std::vector<CTabPage*> GetVisiblePages() override
    {
        return m_onlySome ? std::vector<CTabPage*> {m_third, m_broken, m_second}
                          : CTabHelper::GetVisiblePages();
    }
    // A handled notification returns at once with the helper's result. WM_DESTROY deletes the
    // pages before the base dialog handles the message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (message == WM_NOTIFY && OnTabNotify(reinterpret_cast<NMHDR*>(lParam), &result))
            return result;
        if (message == WM_DESTROY && m_destroyPagesWithWindow)
            DestroyPages();
        return CDialog::WindowProc(message, wParam, lParam);
    }

    std::vector<std::string> m_log;
    // Where the pages write; a log that outlives the sheet sees them go.
    std::vector<std::string>* m_pageLog = &m_log;
    // QPointer turns null if the tab control is deleted, for example when the dialog window is
    // destroyed.
    QPointer<CTabCtrl> m_tabs;
    CTestPage* m_first = nullptr;
    CTestPage* m_broken = nullptr;
    CTestPage* m_second = nullptr;
    CTestPage* m_third = nullptr;
    bool m_onlySome = false;
    // By default the broken page fails before its window is made.
    Failure m_brokenFailure = Failure::Early;
    // As the option dialog does, the pages may go only with the object.
    bool m_destroyPagesWithWindow = true;
    std::function<void()> m_whenActivated;
};

class TabHelperTest : public ::testing::Test
{
public:
    // Clears the log after the sheet is shown, so each test sees only the entries its own steps
    // cause.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        ASSERT_TRUE(m_sheet.Create(IDD_OPTION));
        m_sheet.show();
        testenv::PumpUntil([this] { return m_sheet.isVisible(); });
        m_sheet.m_log.clear();
    }
    void TearDown() override { m_sheet.DestroyDialogWindow(); }

    QTabBar* Bar() { return m_sheet.m_tabs->GetTabBar(); }
    int Selected() { return m_sheet.m_tabs->GetCurSel(); }
    static bool Shown(CTestPage* page) { return page->isVisible(); }

    void Click(int tab)
    {
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(tab).center());
    }
    void PressRight()
    {
        Bar()->setFocus();
        QTest::keyClick(Bar(), Qt::Key_Right);
    }
    // A wheel delta of -120 is one notch downwards over the first tab; the tests expect it to move
    // to the next tab.
    void TurnWheelDown()
    {
        const QPointF at = Bar()->tabRect(0).center();
        QWheelEvent wheel(at, Bar()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Bar(), &wheel);
    }

    CTestSheet m_sheet;
};

TEST_F(TabHelperTest, PageWhoseCreateFailedGetsNoTab)
{
    ASSERT_EQ(m_sheet.m_tabs->GetItemCount(), 3);
    EXPECT_EQ(m_sheet.m_tabs->GetItemText(0), "一般");
    EXPECT_EQ(m_sheet.m_tabs->GetItemText(1), "接続");
    EXPECT_EQ(m_sheet.m_tabs->GetItemText(2), "保存");
    EXPECT_EQ(m_sheet.GetShownPages(),
        (std::vector<CTabPage*> {m_sheet.m_first, m_sheet.m_second, m_sheet.m_third}));
    // Still owned: deleted with the others, never asked anything.
    EXPECT_EQ(m_sheet.GetPages().size(), 4u);
    // Gives tabs to third and second in that order, with the broken page offered but skipped.
    m_sheet.m_onlySome = true;
    m_sheet.RebuildTabs();
    EXPECT_EQ(
        m_sheet.GetShownPages(), (std::vector<CTabPage*> {m_sheet.m_third, m_sheet.m_second}));
    // No entry may name the broken page, so it was never asked for a title, activated or applied.
    for (const std::string& entry : m_sheet.m_log)
        EXPECT_EQ(entry.find("壊れ"), std::string::npos) << entry;
}

TEST(TabHelperFailedPageTest, PageWhoseCreateFailedIsNeverShownNorDeletedTwice)
{
    testui::RegisterResourcesOnce();
    // The log lives outside the sheet, so the deletions made by the sheet's destructor stay
    // readable after the inner scope ends. Each failure way is run in turn.
    for (Failure failure : {Failure::Early, Failure::InInit, Failure::Late}) {
        const int way = static_cast<int>(failure);
        std::vector<std::string> log;
        {
            CTestSheet sheet;
            sheet.m_pageLog = &log;
            sheet.m_brokenFailure = failure;
            sheet.m_destroyPagesWithWindow = false;
            ASSERT_TRUE(sheet.Create(IDD_OPTION)) << way;
            sheet.show();
            testenv::PumpUntil([&] { return sheet.isVisible(); });
            EXPECT_EQ(sheet.m_tabs->GetItemCount(), 3) << way;
            EXPECT_FALSE(sheet.m_broken->isVisible()) << way;
            // The window goes first, with the children it still has.
            sheet.DestroyDialogWindow();
        }
        for (const char* title : {"一般", "壊れ", "接続", "保存"}) {
            const std::string deleted = std::string("delete ") + title;
            // Every page, including one whose window was a child of the destroyed dialog, must be
            // deleted exactly once.
            EXPECT_EQ(std::count(log.begin(), log.end(), deleted), 1) << way << " " << title;
        }
    }
}

TEST_F(TabHelperTest, HostMayChangeThePagesWhileAPageIsTold)
{
    // The host rebuilds its tabs when 接続 is told: the page now current
    // shows, and only it.
    bool once = true;
    // Only on the first activation: the handler switches to the reduced page list and shows the
    // current page, which after the rebuild is third at tab 0.
    m_sheet.m_whenActivated = [&] {
        if (std::exchange(once, false)) {
            m_sheet.m_onlySome = true;
            m_sheet.RebuildTabs();
            m_sheet.ShowCurrentPage();
        }
    };
    Click(1);
    testui::Settle();
    EXPECT_EQ(m_sheet.GetCurrentPage(), m_sheet.m_third);
    EXPECT_TRUE(Shown(m_sheet.m_third));
    EXPECT_FALSE(Shown(m_sheet.m_second));
    EXPECT_FALSE(Shown(m_sheet.m_first));

    // The host takes its pages away when 接続 is told.
    m_sheet.m_whenActivated = nullptr;
    m_sheet.m_onlySome = false;
    m_sheet.RebuildTabs();
    m_sheet.ShowCurrentPage();
    once = true;
    // On the first activation the handler deletes every page, including the one whose OnActivate
    // is still running.
    m_sheet.m_whenActivated = [&] {
        if (std::exchange(once, false))
            m_sheet.DestroyPages();
    };
    m_sheet.m_log.clear();
    Click(1);
    testui::Settle();
    EXPECT_TRUE(m_sheet.GetPages().empty());
    EXPECT_EQ(m_sheet.m_tabs->GetItemCount(), 0);
    // The page deleted from inside its own OnActivate is deleted once, not again by the helper
    // afterwards.
    EXPECT_EQ(std::count(m_sheet.m_log.begin(), m_sheet.m_log.end(), "delete 接続"), 1);
}

TEST_F(TabHelperTest, FirstPageShowsOverTheDisplayArea)
{
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Shown(m_sheet.m_first));
    EXPECT_FALSE(Shown(m_sheet.m_second));
    EXPECT_FALSE(Shown(m_sheet.m_third));
    RECT area {10, 10, 430, 330};
    // AdjustRect with FALSE turns the control's rectangle into its display area. The inclusive
    // RECT edges become a QRect width and height by adding 1.
    m_sheet.m_tabs->AdjustRect(FALSE, &area);
    EXPECT_EQ(m_sheet.m_first->geometry(),
        QRect(area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1));
    EXPECT_GT(area.top, 10 + Bar()->height() - 1);
}

TEST_F(TabHelperTest, RefusedValuesKeepThePageWhicheverWayTheTabIsChanged)
{
    m_sheet.m_first->m_refuse = true;
    Click(1);
    PressRight();
    TurnWheelDown();
    testui::Settle();
    // Each of the three ways asks the current page to apply once, and each refusal keeps tab 0
    // selected in both the control and the bar.
    EXPECT_EQ(m_sheet.m_log, (std::vector<std::string> {"apply 一般", "apply 一般", "apply 一般"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Bar()->currentIndex(), 0);
    EXPECT_TRUE(Shown(m_sheet.m_first));
    EXPECT_FALSE(Shown(m_sheet.m_second));
}

TEST_F(TabHelperTest, AcceptedChangeShowsTheNewPageAfterTellingIt)
{
    struct Way
    {
        const char* name;
        std::function<void(TabHelperTest&)> change;
    };
    const Way ways[] = {
        {"mouse", [](TabHelperTest& test) { test.Click(1); }},
        {"keyboard", [](TabHelperTest& test) { test.PressRight(); }},
        {"wheel", [](TabHelperTest& test) { test.TurnWheelDown(); }},
    };
    for (const Way& way : ways) {
        // Each pass rebuilds and shows tab 0 again, then clears the log, so it starts from the
        // first page like the pass before.
        m_sheet.RebuildTabs();
        m_sheet.ShowCurrentPage();
        m_sheet.m_log.clear();
        way.change(*this);
        testui::Settle();
        // The old page applies before the new one is activated.
        EXPECT_EQ(m_sheet.m_log, (std::vector<std::string> {"apply 一般", "activate 接続"}))
            << way.name;
        EXPECT_EQ(Selected(), 1) << way.name;
        EXPECT_EQ(m_sheet.GetCurrentPage(), m_sheet.m_second) << way.name;
        EXPECT_TRUE(Shown(m_sheet.m_second)) << way.name;
        EXPECT_FALSE(Shown(m_sheet.m_first)) << way.name;
    }
}

TEST_F(TabHelperTest, RebuildSelectsTabZeroAndOnlyItIsTold)
{
    // Leaves the third page current before the rebuild, to show that the rebuild goes back to tab
    // 0 anyway.
    Click(2);
    EXPECT_EQ(m_sheet.GetCurrentPage(), m_sheet.m_third);
    m_sheet.m_onlySome = true;
    m_sheet.m_log.clear();
    m_sheet.RebuildTabs();
    EXPECT_EQ(Selected(), 0);
    m_sheet.ShowCurrentPage();
    // Titles are asked in the reduced order, skipping the broken page, and only the page at tab 0
    // is activated.
    EXPECT_EQ(
        m_sheet.m_log, (std::vector<std::string> {"title 保存", "title 接続", "activate 保存"}));
    EXPECT_TRUE(Shown(m_sheet.m_third));
    // A page without a tab keeps its window, hidden.
    EXPECT_FALSE(Shown(m_sheet.m_first));
    EXPECT_NE(m_sheet.m_first->GetSafeHwnd(), nullptr);
}

TEST_F(TabHelperTest, DestroyingTheWindowDeletesEveryPage)
{
    m_sheet.DestroyDialogWindow();
    EXPECT_EQ(m_sheet.m_log,
        (std::vector<std::string> {"delete 一般", "delete 壊れ", "delete 接続", "delete 保存"}));
    EXPECT_TRUE(m_sheet.GetPages().empty());
    EXPECT_EQ(m_sheet.GetCurrentPage(), nullptr);
    // With no current page, applying answers TRUE.
    EXPECT_TRUE(m_sheet.ApplyCurrentPage());
    // The window is made afresh with new pages.
    ASSERT_TRUE(m_sheet.Create(IDD_OPTION));
    EXPECT_EQ(m_sheet.m_tabs->GetItemCount(), 3);
}

TEST_F(TabHelperTest, NotificationsOfOtherControlsAreNotTheHelpers)
{
    // Same control identifier and code, but no sending window, so the helper must not take it, and
    // it must leave the result at 7.
    NMHDR other {nullptr, CTabHelper::kTabControlId, TCN_SELCHANGING};
    LRESULT result = 7;
    EXPECT_FALSE(m_sheet.OnTabNotify(&other, &result));
    EXPECT_EQ(result, 7);
    // From the tab control itself, but with a code the helper does not handle.
    NMHDR unknown {m_sheet.m_tabs->GetSafeHwnd(), CTabHelper::kTabControlId, 12345};
    EXPECT_FALSE(m_sheet.OnTabNotify(&unknown, &result));
}

} // namespace
