// The page manager of a dialog that shows sheets of pages behind its tab
// control: the host derives from it, creates its tab control, calls
// InitPages after its own initialisation, passes the tab control's
// notifications to OnTabNotify and calls DestroyPages when its window goes.
//
// The host owns every page it created; only the pages GetVisiblePages names
// get a tab, the others keep their (hidden) windows and state. A page whose
// window could not be created gets no tab and is never asked anything.
#pragma once

#include "platform/WinTypes.h"
#include "platform/window/WinMessages.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class CTabCtrl;
class CTabPage;

class CTabHelper
{
public:
    // The identifier of the hosts' tab control.
    static constexpr UINT kTabControlId = 1026;

    CTabHelper() = default;
    // Deletes the pages still held.
    virtual ~CTabHelper();
    CTabHelper(const CTabHelper&) = delete;
    CTabHelper& operator=(const CTabHelper&) = delete;

    virtual CTabCtrl* GetTabCtrl() = 0;
    // New page objects, in the order of their tabs; the helper owns them.
    virtual std::vector<CTabPage*> CreatePages() = 0;
    // The pages that get a tab; the default is every page.
    virtual std::vector<CTabPage*> GetVisiblePages();

    // Creates the pages on the tab control's parent and shows the first.
    void InitPages();
    // Destroys the pages' windows and deletes them (a page whose window is
    // not itself destroys that window when deleted); the tab control, while
    // its window exists, loses its tabs.
    void DestroyPages();
    // The page of the selected tab; null when no tab is selected.
    CTabPage* GetCurrentPage();
    // The tabs anew from GetVisiblePages; tab 0 becomes the selected one.
    void RebuildTabs();
    // Shows the selected tab's page (telling it first) and hides the others.
    void ShowCurrentPage();
    // The selected page's Apply; TRUE without a selected page.
    BOOL ApplyCurrentPage();
    // TCN_SELCHANGING is refused while the selected page refuses its values;
    // TCN_SELCHANGE shows the newly selected page. TRUE when the
    // notification came from the tab control, with its answer in `result`.
    BOOL OnTabNotify(const NMHDR* header, LRESULT* result);

    const std::vector<CTabPage*>& GetPages() const { return m_pages; }
    const std::vector<CTabPage*>& GetShownPages() const { return m_visible; }

private:
    struct Created
    {
        CTabPage* page;
        bool created;
        // The page's window.
        QPointer<QWidget> widget;
        // The page itself when it is a widget. As a child of the host it goes
        // with the host's window, whether its Create worked or not: it is
        // then neither used nor deleted again.
        QPointer<QWidget> self;
        bool isWidget;
    };
    const Created* Find(const CTabPage* page) const;
    void DeletePages();
    bool IsUsable(const CTabPage* page) const;
    // Lays the page window over the display area of the tab control.
    void PlacePageInTab(CTabPage* page);

    std::vector<CTabPage*> m_pages;
    std::vector<Created> m_created;
    std::vector<CTabPage*> m_visible;
    // Counts the changes of the pages and of their tabs.
    unsigned m_generation = 0;
};
