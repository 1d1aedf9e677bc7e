// The browser pane's engine on Qt WebEngine (see BrowserEngine.h): a page
// with scripts, plug-ins and new windows switched off, whose every
// navigation the host judges first.
#include "ui/browser/BrowserEngine.h"

#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class CHostedPage : public QWebEnginePage
{
public:
    CHostedPage(QWebEngineProfile* profile, CBrowserEngine::CHost* host)
        : QWebEnginePage(profile, nullptr)
        , m_host(host)
    {
        // Saved pages show with their images, but nothing of them runs.
        QWebEngineSettings* settings = this->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // A link that asks for a new window comes to this page.
        connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { load(request.requestedUrl()); });
        connect(this, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { m_host->LinkHovered(url); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return m_host->AcceptNavigation(
            url, isMainFrame, type == NavigationTypeLinkClicked || type == NavigationTypeTyped);
    }

    // No new window is ever made: the address goes to this page instead.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    CBrowserEngine::CHost* m_host;
};

class CWebEngineBrowser : public CBrowserEngine
{
public:
    CWebEngineBrowser(QWidget* parent, CHost* host)
        : m_profile(new QWebEngineProfile)
        , m_page(new CHostedPage(m_profile, host))
        , m_view(new QWebEngineView(parent))
    {
        m_view->setPage(m_page);
    }

    ~CWebEngineBrowser() override
    {
        // The page goes before its profile, as the web engine requires.
        delete m_view.data();
        delete m_page.data();
        delete m_profile;
    }

    QWidget* GetWidget() const override { return m_view; }
    QObject* GetPage() const override { return m_page; }
    void Load(const QUrl& url) override { m_page->load(url); }
    void Back() override { m_page->triggerAction(QWebEnginePage::Back); }
    void Forward() override { m_page->triggerAction(QWebEnginePage::Forward); }
    void Reload(bool completely) override
    {
        m_page->triggerAction(
            completely ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
    }
    bool CanGoBack() const override { return m_page->history()->canGoBack(); }
    bool CanGoForward() const override { return m_page->history()->canGoForward(); }
    QUrl GetUrl() const override { return m_page->url(); }

private:
    QWebEngineProfile* m_profile;
    QPointer<CHostedPage> m_page;
    QPointer<QWebEngineView> m_view;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CBrowserEngine* CreateBrowserEngine(
    QWidget* parent, CBrowserEngine::CHost* host)
{
    try {
        return new CWebEngineBrowser(parent, host);
    } catch (...) {
        return nullptr;
    }
}
