/*
 * Wraps plug-in page functions as tab pages of the dialogs. The base page reaches its window
 * through the entry's window handle and takes the tab caption from that window's text. Option
 * pages create the window with empty option text, while property pages pass the edited node's
 * option text on create and activate and write the plug-in's text back on apply. The factories
 * make one page with new for each entry of that type the plug-in manager holds.
 */
#include "shell/PluginPages.h"

#include "document/FunctionEntry.h"
#include "document/PropertyEditor.h"
#include "platform/window/Wnd.h"
#include "shell/PluginManager.h"

CPluginWindowPage::CPluginWindowPage(CWindowFunctionEntry* entry)
    : m_entry(entry)
{
}

CPluginWindowPage::~CPluginWindowPage()
{
    // The entry must outlive every page made from it, since the page asks the plug-in to destroy
    // its window here.
    m_entry->Destroy();
}

CWnd* CPluginWindowPage::GetWnd()
{
    return CWnd::FromHandle(m_entry->GetWindow());
}

CString CPluginWindowPage::GetTitle()
{
    CString title;
    if (CWnd* window = GetWnd())
        window->GetWindowText(title);
    // Without a window the caption stays empty.
    return title;
}

CPluginOptionPage::CPluginOptionPage(COptionFunctionEntry* entry)
    : CPluginWindowPage(entry)
{
}

BOOL CPluginOptionPage::Create(CWnd* parent)
{
    // An option page has no option text of its own, so the plug-in starts from an empty one.
    return m_entry->Create(parent ? parent->GetSafeHwnd() : nullptr, CString());
}

BOOL CPluginOptionPage::Apply()
{
    CString discarded;
    return m_entry->GetData(discarded);
}

CPluginPropertyPage::CPluginPropertyPage(CPropertyFunctionEntry* entry, CPropertyEditor* editor)
    : CPluginWindowPage(entry)
    , m_editor(editor)
{
}

CString CPluginPropertyPage::CurrentOption() const
{
    const CQbObject* node = m_editor ? m_editor->GetObject() : nullptr;
    // Without an editor or an edited node the plug-in gets empty text.
    return node ? node->GetOption() : CString();
}

BOOL CPluginPropertyPage::Create(CWnd* parent)
{
    return m_entry->Create(parent ? parent->GetSafeHwnd() : nullptr, CurrentOption());
}

void CPluginPropertyPage::OnActivate()
{
    m_entry->SetData(CurrentOption());
}

BOOL CPluginPropertyPage::Apply()
{
    CQbObject* node = m_editor ? m_editor->GetObject() : nullptr;
    CString option;
    // Without a node the plug-in is not asked for its text at all.
    if (!node || !m_entry->GetData(option))
        return FALSE;
    node->SetOption(option);
    return TRUE;
}

std::vector<CTabPage*> MakePluginPropertyPages(CPropertyEditor* editor)
{
    std::vector<CTabPage*> pages;
    for (CFunctionEntry* entry : CPluginManager::Instance().GetFunctionEntries(FUNCTION_PROPERTY))
        pages.push_back(
            new CPluginPropertyPage(static_cast<CPropertyFunctionEntry*>(entry), editor));
    return pages;
}

std::vector<CTabPage*> MakePluginOptionPages()
{
    std::vector<CTabPage*> pages;
    for (CFunctionEntry* entry : CPluginManager::Instance().GetFunctionEntries(FUNCTION_OPTION))
        pages.push_back(new CPluginOptionPage(static_cast<COptionFunctionEntry*>(entry)));
    return pages;
}
