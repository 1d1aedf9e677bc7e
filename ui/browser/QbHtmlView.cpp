#include "ui/browser/QbHtmlView.h"

#include "document/EditingFunctions.h"
#include "document/ShellServices.h"
#include "foundation/FileUtils.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/process/Module.h"
#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/Resource.h"
#include "ui/browser/BrowserNavigation.h"
#include "ui/browser/BrowserWindowKind.h"

#include <QFile>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr const char* kPlatformLibrary = "libQuibelPlatform.so";

} // namespace

QUrl AddressToUrl(const CString& address)
{
    if (address.GetLength() > 0 && address[0] == '/')
        return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(
            ToFileSystemPath(std::string_view(address.GetString(), address.GetLength())))));
    return QUrl(ToQString(address));
}

CQbHtmlView::CQbHtmlView()
{
    AddCommand(ID_BROWSER_BACK, [this] {
        if (m_engine)
            m_engine->Back();
    });
    AddUpdateCommandUI(ID_BROWSER_BACK, [this](CCmdUI* cmdUI) { cmdUI->Enable(CanGoBack()); });
    AddCommand(ID_BROWSER_FORWARD, [this] {
        if (m_engine)
            m_engine->Forward();
    });
    AddUpdateCommandUI(
        ID_BROWSER_FORWARD, [this](CCmdUI* cmdUI) { cmdUI->Enable(CanGoForward()); });
    // Shift held asks for the page anew, past every cache.
    AddCommand(ID_BROWSER_REFRESH, [this] { Refresh2(GetKeyState(VK_SHIFT) < 0); });
}

CQbHtmlView::~CQbHtmlView() = default;

BOOL CQbHtmlView::Create(QWidget* parent, UINT id, CCreateContext* context)
{
    if (!CView::Create(parent, id, context))
        return FALSE;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    return TRUE;
}

CBrowserEngine* CQbHtmlView::Engine()
{
    if (m_engine || m_engineFailed)
        return m_engine.get();
    // The library stays loaded for the rest of the process: the engine's
    // own threads outlive any one view.
    // It lies beside the program's own shared library.
    const CString path
        = GetModuleFolderPath(GetModuleHandleA(kPlatformLibrary)) + kBrowserEngineLibrary;
    HMODULE library = LoadLibrary(path);
    auto create = library
        ? reinterpret_cast<CreateBrowserEngineProc>(GetProcAddress(library, kCreateBrowserEngine))
        : nullptr;
    // A window that could not show the pane when it was made (the user
    // kept it hidden) is made of the engine's kind now.
    PrepareWindowForBrowserPane(window());
    m_engine.reset(create ? create(this, this) : nullptr);
    if (!m_engine) {
        m_engineFailed = true;
        std::fprintf(stderr, "Quibel: the browser pane cannot start its web engine (%s)\n",
            kBrowserEngineLibrary);
        return nullptr;
    }
    QWidget* browser = m_engine->GetWidget();
    layout()->addWidget(browser);
    setFocusProxy(browser);
    return m_engine.get();
}

bool CQbHtmlView::AcceptNavigation(const QUrl& url, bool mainFrame, bool chosenByUser)
{
    // Encoded, the address is plain ASCII: a character the program's code
    // page lacks never turns it into another address outside.
    const CString address = FromQString(url.toString(QUrl::FullyEncoded));
    switch (DecideNavigation(address, mainFrame, chosenByUser)) {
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

void CQbHtmlView::LinkHovered(const QString& url)
{
    ShowStatusText(FromQString(url));
}

void CQbHtmlView::OnInitialUpdate() { }

void CQbHtmlView::Navigate2(const CString& address)
{
    if (CBrowserEngine* engine = Engine())
        engine->Load(AddressToUrl(address));
}

void CQbHtmlView::Refresh2(bool completely)
{
    if (m_engine)
        m_engine->Reload(completely);
}

bool CQbHtmlView::CanGoBack() const
{
    return m_engine && m_engine->CanGoBack();
}

bool CQbHtmlView::CanGoForward() const
{
    return m_engine && m_engine->CanGoForward();
}

CString CQbHtmlView::GetLocationURL() const
{
    return m_engine ? FromQString(m_engine->GetUrl().toString()) : CString();
}

QWidget* CQbHtmlView::GetBrowser() const
{
    return m_engine ? m_engine->GetWidget() : nullptr;
}

QObject* CQbHtmlView::GetPage() const
{
    return m_engine ? m_engine->GetPage() : nullptr;
}
