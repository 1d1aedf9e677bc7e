/*
 * Hosts at most one property page at a time, placed inside the parent window named by the request,
 * and passes its data in and out as global texts. CreatePage must come first: SetPageData and
 * GetPageData return 1 while there is no page, and DestroyPage deletes the page and always returns
 * 0.
 */
#include "Tranvek/plugin/PropertyDlgManager.h"

#include "foundation/GlobalText.h"
#include "model/PluginInterface.h"

#include <QCoreApplication>
#include <QKeyEvent>

CPropertyPageDlg::CPropertyPageDlg(UINT templateId)
    : CDialog(templateId)
{
    // The page is made as a plain child widget and not as a top-level dialog.
    setWindowFlags(Qt::Widget);
}

void CPropertyPageDlg::keyPressEvent(QKeyEvent* event)
{
    // Ignored key presses go on to the parent widget instead of being handled by the page.
    event->ignore();
}

CPropertyDlgManager::~CPropertyDlgManager()
{
    // At the library's unload after the program's end the widgets are gone
    // with the application object.
    if (m_page && QCoreApplication::instance())
        delete m_page.data();
}

std::unique_ptr<CPropertyPageDlg> CPropertyDlgManager::FinishPage(
    std::unique_ptr<CPropertyPageDlg> page)
{
    // When Create fails, the unique_ptr deletes the page and the caller gets null.
    if (!page->Create(page->GetTemplateId(), nullptr))
        return nullptr;
    page->SetWindowText("アンテナ");
    return page;
}

int CPropertyDlgManager::CreatePage(WindowFunctionRequest* request)
{
    // A second request while a page exists fails with 1 and leaves the first page in place.
    if (m_page)
        return 1;
    CWnd* parent = CWnd::FromHandle(request->parent);
    QWidget* parentWidget = parent ? parent->GetWindowWidget() : nullptr;
    if (!parentWidget)
        return 1;
    std::unique_ptr<CPropertyPageDlg> page = MakePage(TextFromGlobal(request->text));
    if (!page)
        return 1;
    // Parented before it shows, so it never appears as a window of its own.
    page->setParent(parentWidget, Qt::Widget);
    page->show();
    request->window = page->GetSafeHwnd();
    // From here m_page owns the page, and DestroyPage or the destructor deletes it.
    m_page = page.release();
    return 0;
}

int CPropertyDlgManager::SetPageData(WindowFunctionRequest* request)
{
    if (!m_page)
        return 1;
    m_page->SetData(TextFromGlobal(request->text));
    request->window = m_page->GetSafeHwnd();
    return 0;
}

int CPropertyDlgManager::GetPageData(WindowFunctionRequest* request)
{
    if (!m_page)
        return 1;
    CString text;
    if (!m_page->GetData(text))
        return 1;
    request->text = TextToGlobal(text);
    return 0;
}

int CPropertyDlgManager::DestroyPage(WindowFunctionRequest* /*request*/)
{
    if (m_page) {
        m_page->DestroyDialogWindow();
        delete m_page.data();
    }
    m_page = nullptr;
    return 0;
}
