#include "ui/browser/QbHtmlView.h"

#include "document/EditingFunctions.h"
#include "document/ShellServices.h"
#include "platform/CodePage.h"
#include "platform/QtText.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/Resource.h"
#include "ui/browser/BrowserNavigation.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

QUrl AddressToUrl(const CString& address)
{
    if (address.GetLength() > 0 && address[0] == '/')
        return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(
            ToFileSystemPath(std::string_view(address.GetString(), address.GetLength())))));
    return QUrl(ToQString(address));
}

CQbHtmlPage::CQbHtmlPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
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
        [](const QString& url) { ShowStatusText(FromQString(url)); });
}

bool CQbHtmlPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Encoded, the address is plain ASCII: a character the program's code
    // page lacks never turns it into another address outside.
    const CString address = FromQString(url.toString(QUrl::FullyEncoded));
    const bool chosenByUser = type == NavigationTypeLinkClicked || type == NavigationTypeTyped;
    switch (DecideNavigation(address, isMainFrame, chosenByUser)) {
    case BrowserNavigation::Load:
        return true;
    case BrowserNavigation::OpenOutside:
        ShellOpen(address);
        return false;
    case BrowserNavigation::Refuse:
        return false;
    }
    return false;
}

QWebEnginePage* CQbHtmlPage::createWindow(WebWindowType)
{
    return nullptr;
}

CQbHtmlView::CQbHtmlView()
{
    AddCommand(ID_BROWSER_BACK, [this] {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Back);
    });
    AddUpdateCommandUI(ID_BROWSER_BACK, [this](CCmdUI* cmdUI) { cmdUI->Enable(CanGoBack()); });
    AddCommand(ID_BROWSER_FORWARD, [this] {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Forward);
    });
    AddUpdateCommandUI(
        ID_BROWSER_FORWARD, [this](CCmdUI* cmdUI) { cmdUI->Enable(CanGoForward()); });
    // Shift held asks for the page anew, past every cache.
    AddCommand(ID_BROWSER_REFRESH, [this] { Refresh2(GetKeyState(VK_SHIFT) < 0); });
}

CQbHtmlView::~CQbHtmlView()
{
    // The page goes before its profile, as the web engine requires.
    delete m_browser.data();
    delete m_page.data();
    delete m_profile;
}

BOOL CQbHtmlView::Create(QWidget* parent, UINT id, CCreateContext* context)
{
    if (!CView::Create(parent, id, context))
        return FALSE;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    return TRUE;
}

CQbHtmlPage* CQbHtmlView::Page()
{
    if (m_page)
        return m_page;
    // A profile of its own that keeps nothing on disk.
    m_profile = new QWebEngineProfile;
    m_page = new CQbHtmlPage(m_profile, nullptr);
    m_browser = new QWebEngineView(this);
    m_browser->setPage(m_page);
    layout()->addWidget(m_browser);
    setFocusProxy(m_browser);
    return m_page;
}

void CQbHtmlView::OnInitialUpdate() { }

void CQbHtmlView::Navigate2(const CString& address)
{
    Page()->load(AddressToUrl(address));
}

void CQbHtmlView::Refresh2(bool completely)
{
    if (m_page)
        m_page->triggerAction(
            completely ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
}

bool CQbHtmlView::CanGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool CQbHtmlView::CanGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

CString CQbHtmlView::GetLocationURL() const
{
    return m_page ? FromQString(m_page->url().toString()) : CString();
}
