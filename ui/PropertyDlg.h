// The node property dialog: a modeless sheet of pages on which the
// attributes of one node are edited in a working copy, then handed to the
// document as one undoable change (or, for a new node, inserted at the
// editing controller's insert place).
//
// The main window makes one for its lifetime as the services' property
// editor and deletes it; the dialog makes its window when an edit starts and
// loses it (with its pages and the edit state) when it is closed.
#pragma once

#include "document/PropertyEditor.h"
#include "model/QbVisitor.h"
#include "platform/afx/Dialog.h"
#include "ui/ModelessDlgHelper.h"
#include "ui/TabHelper.h"

#include <QPointer>

#include <functional>
#include <vector>

class CTabCtrl;
class CTabPage;

// The buttons beside OK and Cancel.
constexpr int IDC_PROPERTY_APPLY = 3;

// The pages plug-ins add for the editor, one per property function of the
// plug-in host and in its order, each working through the dialog's editor.
// The host sits above this library and registers the maker; without one
// there are no plug-in pages. Returns the maker it replaces.
using PluginPropertyPageMaker = std::function<std::vector<CTabPage*>(CPropertyEditor* editor)>;
PluginPropertyPageMaker SetPluginPropertyPageMaker(PluginPropertyPageMaker maker);

// Which pages a node gets: favorites, folders, aliases and separators the
// general ones, a virtual folder its own page alone.
class CPropertyDlgVisitor : public CQbVisitor
{
public:
    void VisitURL(CQbObject&) override { chosen = general; }
    void VisitFolder(CQbObject&) override { chosen = general; }
    void VisitLink(CQbObject&) override { chosen = general; }
    void VisitVirtualFolder(CQbObject&) override { chosen = virtualFolder; }
    void VisitSeparator(CQbObject&) override { chosen = general; }

    void Clear()
    {
        all.clear();
        general.clear();
        virtualFolder.clear();
        chosen.clear();
    }

    std::vector<CTabPage*> all;
    std::vector<CTabPage*> general;
    std::vector<CTabPage*> virtualFolder;
    std::vector<CTabPage*> chosen;
};

class CPropertyDlg : public CDialog,
                     public CTabHelper,
                     public CModelessDlgHelper,
                     public CPropertyEditor
{
public:
    explicit CPropertyDlg(CWnd* parent);
    ~CPropertyDlg() override;

    // "【追加】 ...のプロパティ" or "【更新】 ...", the tabs anew when the
    // node's kind changed, and the current page from the working copy.
    void Refresh() override;
    // A window that cannot be shown is destroyed again while the edit state
    // stays for the next attempt.
    BOOL BeginEdit(CQbEditor* editor, CQbObject* node, BOOL isNew) override;
    BOOL ApplyCurrentPage() override { return CTabHelper::ApplyCurrentPage(); }
    BOOL IsVisible() override { return CModelessDlgHelper::IsVisible(); }
    BOOL Show() override { return CModelessDlgHelper::Show(); }
    void Close() override { Destroy(); }
    BOOL DestroyWindow() override { return DestroyDialogWindow(); }
    // A page-body run over a snapshot of the working copy, which lives until
    // the runs have ended: the workers and the run's end read it.
    void FetchPageBody() override;

    // The selected page's values, then the change to the document: a new
    // node is inserted at the controller's insert place and is edited from
    // then on as the existing node it has become; an existing node's change
    // is recorded as a modify command. FALSE, with nothing changed in the
    // document, when a page refuses, the node is gone or the document
    // refused the node.
    virtual BOOL Apply();

    CDialog* GetDialog() override { return this; }
    CTabCtrl* GetTabCtrl() override;
    std::vector<CTabPage*> CreatePages() override;
    std::vector<CTabPage*> GetVisiblePages() override;

    BOOL OnInitDialog() override;
    // OK applies and closes once the values were taken; Cancel closes.
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The close box closes without applying.
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CTabCtrl> m_tabs;
    void FocusFirstBoxOfPage();

    CPropertyDlgVisitor m_visitor;
    // The node kind the tabs were built for; 0 for none.
    std::int32_t m_kind = 0;
    // The window was just made: the next refresh gives its page the keyboard.
    bool m_focusPage = false;
    // Set while an edit begins: its failed show keeps the edit state.
    bool m_keepEditState = false;
};
