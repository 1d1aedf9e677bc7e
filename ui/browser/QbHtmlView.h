// The web view of the browser pane: a view that shows one page, with
// scripts, plug-ins and new windows switched off. Every navigation passes
// DecideNavigation first: local pages load here, web addresses the user
// chose go to the desktop's browser, everything else is refused.
#pragma once

#include "platform/CString.h"
#include "platform/afx/View.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

// The page: keeps local content and hands web addresses outside.
class CQbHtmlPage : public QWebEnginePage
{
public:
    explicit CQbHtmlPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // No new window is ever made: the address goes to this page instead.
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// The web engine starts with the first page the view is asked to show, so
// a document window whose pane stays hidden never starts it.
class CQbHtmlView : public CView
{
public:
    CQbHtmlView();
    ~CQbHtmlView() override;

    BOOL Create(QWidget* parent, UINT id, CCreateContext* context) override;
    // The view's own initial update goes nowhere.
    void OnInitialUpdate() override;

    // Loads the address here (a local path, a file or another URL), which
    // the navigation rule then judges.
    void Navigate2(const CString& address);
    // The full reload bypasses the cache.
    void Refresh2(bool completely);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The address shown; empty before the first page.
    CString GetLocationURL() const;

    // Null until the first page.
    QWebEngineView* GetBrowser() const { return m_browser; }
    CQbHtmlPage* GetPage() const { return m_page; }

private:
    // Makes the web view on first use.
    CQbHtmlPage* Page();

    QWebEngineProfile* m_profile = nullptr;
    QPointer<CQbHtmlPage> m_page;
    QPointer<QWebEngineView> m_browser;
};

// The address as the web view takes it: a path names a local file, text
// with a scheme is a URL.
QUrl AddressToUrl(const CString& address);
