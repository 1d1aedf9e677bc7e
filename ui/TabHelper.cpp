/*
 * Runs the life of a host's pages. InitPages deletes any earlier pages, asks the host for new
 * ones, creates each on the tab control's parent and records in m_created whether its window
 * exists. RebuildTabs then gives a tab to each usable page that GetVisiblePages names, in
 * m_visible, where tab i shows m_visible[i], and lays its window over the display area.
 * ShowCurrentPage shows only the selected one. m_generation grows with every deletion and rebuild,
 * so ShowCurrentPage can tell whether a page's OnActivate changed the pages under it.
 */
#include "ui/TabHelper.h"

#include "foundation/WindowUtils.h"
#include "platform/ui/TabCtrl.h"
#include "ui/TabPage.h"

#include <algorithm>

CTabHelper::~CTabHelper()
{
    // The host is gone by now: its tab control is not asked for.
    DeletePages();
}

std::vector<CTabPage*> CTabHelper::GetVisiblePages()
{
    return m_pages;
}

const CTabHelper::Created* CTabHelper::Find(const CTabPage* page) const
{
    for (const Created& created : m_created) {
        if (created.page == page)
            return &created;
    }
    return nullptr;
}

// Usable only when Create worked and the window widget still exists; the QPointer turns null once
// that widget is destroyed.
bool CTabHelper::IsUsable(const CTabPage* page) const
{
    const Created* created = Find(page);
    return created && created->created && created->widget;
}

void CTabHelper::InitPages()
{
    DeletePages();
    m_pages = CreatePages();
    CTabCtrl* tabs = GetTabCtrl();
    CWnd* parent = tabs ? tabs->GetParent() : nullptr;
    for (CTabPage* page : m_pages) {
        if (!page)
            continue;
        // Without a parent no page is created, but each page is still recorded so that DeletePages
        // deletes it.
        const bool created = parent && page->Create(parent);
        CWnd* window = created ? page->GetWnd() : nullptr;
        QWidget* widget = window ? window->GetWindowWidget() : nullptr;
        auto* self = dynamic_cast<QWidget*>(page);
        m_created.push_back(Created {page, created && widget, widget, self, self != nullptr});
        // A page that is itself a widget but has no window is hidden, so it does not sit visible
        // on the host.
        if (widget)
            EnableDialogThemeTexture(window->GetSafeHwnd());
        else if (self)
            self->hide();
    }
    RebuildTabs();
    ShowCurrentPage();
}

void CTabHelper::DestroyPages()
{
    DeletePages();
    CTabCtrl* tabs = GetTabCtrl();
    if (tabs && tabs->GetSafeHwnd())
        tabs->DeleteAllItems();
}

void CTabHelper::DeletePages()
{
    for (const Created& created : m_created) {
        // A widget page whose `self` pointer has turned null was already destroyed with the host's
        // window; deleting it again would free it twice.
        if (created.isWidget && !created.self)
            continue;
        // A page that is not its own window (a plug-in's) destroys its
        // window itself when it is deleted.
        if (created.self && created.widget && created.page->GetWnd())
            created.page->GetWnd()->DestroyWindow();
        delete created.page;
    }
    m_created.clear();
    m_pages.clear();
    m_visible.clear();
    // Lets a ShowCurrentPage that is still running see that its pages are gone.
    ++m_generation;
}

CTabPage* CTabHelper::GetCurrentPage()
{
    CTabCtrl* tabs = GetTabCtrl();
    const int selected = tabs ? tabs->GetCurSel() : -1;
    // The selection indexes m_visible directly, because RebuildTabs inserts tab i for
    // m_visible[i].
    if (selected < 0 || selected >= static_cast<int>(m_visible.size()))
        return nullptr;
    return m_visible[static_cast<std::size_t>(selected)];
}

void CTabHelper::RebuildTabs()
{
    CTabCtrl* tabs = GetTabCtrl();
    if (!tabs)
        return;
    tabs->DeleteAllItems();
    m_visible.clear();
    ++m_generation;
    for (CTabPage* page : GetVisiblePages()) {
        if (IsUsable(page))
            m_visible.push_back(page);
    }
    // A created page that has no tab keeps its window and state but is hidden, so only tabbed
    // pages can show.
    for (const Created& created : m_created) {
        const bool shown
            = std::find(m_visible.begin(), m_visible.end(), created.page) != m_visible.end();
        if (!shown && created.widget)
            created.widget->hide();
    }
    for (std::size_t i = 0; i < m_visible.size(); ++i) {
        tabs->InsertItem(static_cast<int>(i), m_visible[i]->GetTitle());
        // Placed as each tab goes in, so a later tab's page is raised over an earlier one until
        // ShowCurrentPage hides all but the selected one.
        PlacePageInTab(m_visible[i]);
    }
    // Only the selection changes here; InitPages and other callers call ShowCurrentPage to show
    // that page.
    tabs->SetCurSel(0);
}

void CTabHelper::PlacePageInTab(CTabPage* page)
{
    CTabCtrl* tabs = GetTabCtrl();
    const Created* created = Find(page);
    if (!tabs || !created || !created->widget)
        return;
    // The tab control and the pages are children of the same host.
    const QRect area = tabs->geometry();
    RECT rect {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // FALSE turns the control's whole rectangle into its display area, the part below the tabs.
    tabs->AdjustRect(FALSE, &rect);
    created->widget->setGeometry(
        rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    // The page and the tab control are siblings, so the page is raised to lie above the control.
    created->widget->raise();
}

void CTabHelper::ShowCurrentPage()
{
    CTabCtrl* tabs = GetTabCtrl();
    const int selected = tabs ? tabs->GetCurSel() : -1;
    CTabPage* current = nullptr;
    // Held as a QPointer, so it turns null if OnActivate destroys the window.
    QPointer<QWidget> currentWidget;
    for (std::size_t i = 0; i < m_visible.size(); ++i) {
        const Created* created = Find(m_visible[i]);
        if (!created || !created->widget)
            continue;
        if (static_cast<int>(i) == selected) {
            current = m_visible[i];
            currentWidget = created->widget;
        } else {
            created->widget->hide();
        }
    }
    if (!current)
        return;
    const unsigned generation = m_generation;
    current->OnActivate();
    // Telling the page may have rebuilt the tabs or taken the pages away;
    // whoever did that shows the page that is current now.
    if (generation == m_generation && currentWidget)
        currentWidget->show();
}

BOOL CTabHelper::ApplyCurrentPage()
{
    CTabPage* page = GetCurrentPage();
    // A page that is not usable is never asked and counts as accepted, so the tab may change.
    return page && IsUsable(page) ? page->Apply() : TRUE;
}

BOOL CTabHelper::OnTabNotify(const NMHDR* header, LRESULT* result)
{
    CTabCtrl* tabs = GetTabCtrl();
    if (!header || !tabs || header->hwndFrom != tabs->GetSafeHwnd())
        return FALSE;
    // A nonzero answer to TCN_SELCHANGING cancels the change, so a page that refuses its values
    // stays selected.
    if (header->code == TCN_SELCHANGING) {
        *result = ApplyCurrentPage() ? 0 : 1;
        return TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
        ShowCurrentPage();
        *result = 0;
        return TRUE;
    }
    return FALSE;
}
