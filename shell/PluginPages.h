// The tab pages that plug-ins add to the editor's dialogs: each shows the
// page window of one page function, made by the plug-in inside the dialog.
#pragma once

#include "ui/TabPage.h"

#include <vector>

class COptionFunctionEntry;
class CPropertyEditor;
class CPropertyFunctionEntry;
class CWindowFunctionEntry;

// What both kinds share: the plug-in's window is the page, its window text
// the tab's caption, and the plug-in destroys it with the page.
class CPluginWindowPage : public CTabPage
{
public:
    explicit CPluginWindowPage(CWindowFunctionEntry* entry);
    ~CPluginWindowPage() override;
    CPluginWindowPage(const CPluginWindowPage&) = delete;
    CPluginWindowPage& operator=(const CPluginWindowPage&) = delete;

    CWnd* GetWnd() override;
    CString GetTitle() override;

protected:
    // Not owned: the plug-in host keeps it to program exit.
    CWindowFunctionEntry* m_entry;
};

// A page of the option dialog; its settings stay the plug-in's.
class CPluginOptionPage : public CPluginWindowPage
{
public:
    explicit CPluginOptionPage(COptionFunctionEntry* entry);
    BOOL Create(CWnd* parent) override;
    // The plug-in takes its settings; the text it returns is not used.
    BOOL Apply() override;
};

// A page of the property dialog over the edited node's option text.
class CPluginPropertyPage : public CPluginWindowPage
{
public:
    CPluginPropertyPage(CPropertyFunctionEntry* entry, CPropertyEditor* editor);
    BOOL Create(CWnd* parent) override;
    // The page shows the working copy's option text as it is now.
    void OnActivate() override;
    // The page's text becomes the working copy's option text; FALSE, the
    // copy unchanged, when the plug-in gives none.
    BOOL Apply() override;

private:
    CString CurrentOption() const;

    // Not owned: the dialog that shows the page.
    CPropertyEditor* m_editor;
};

// One page per property function of the plug-in host, in its order: the
// property dialog's plug-in pages.
std::vector<CTabPage*> MakePluginPropertyPages(CPropertyEditor* editor);
// One page per option function of the plug-in host, in its order: the
// option dialog's plug-in pages.
std::vector<CTabPage*> MakePluginOptionPages();
