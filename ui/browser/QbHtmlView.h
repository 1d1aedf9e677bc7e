// The web view of the browser pane: a view that shows one page, with
// scripts, plug-ins and new windows switched off. Every navigation passes
// DecideNavigation first: local pages load here, web addresses the user
// chose go to the desktop's browser, everything else is refused.
#pragma once

#include "platform/afx/View.h"
#include "platform/text/CString.h"
#include "ui/browser/BrowserEngine.h"

#include <memory>

#include <QUrl>

class QObject;
class QWidget;

// The web engine starts with the first page the view is asked to show, so
// a document window whose pane stays hidden never starts it, nor loads its
// libraries.
class CQbHtmlView : public CView, private CBrowserEngine::CHost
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

    // The engine's view and page (a QWebEnginePage); null until the first
    // page, and where the engine's library cannot be loaded.
    QWidget* GetBrowser() const;
    QObject* GetPage() const;

private:
    // Makes the engine on first use; null when it cannot be made.
    CBrowserEngine* Engine();

    bool AcceptNavigation(const QUrl& url, bool mainFrame, bool chosenByUser) override;
    void LinkHovered(const QString& url) override;

    std::unique_ptr<CBrowserEngine> m_engine;
    bool m_engineFailed = false;
};

// The address as the web view takes it: a path names a local file, text
// with a scheme is a URL.
QUrl AddressToUrl(const CString& address);
