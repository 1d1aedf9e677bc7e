// The search dialog ("検索"): finds nodes of the active document by text in
// chosen columns, under chosen states and options, lists nodes that share an
// address and aliases that lost their original. The results are a live view
// of the document in a flat list that offers the list's own commands. The
// main window keeps one dialog for its lifetime; its window comes and goes.
#pragma once

#include "document/DocumentListener.h"
#include "document/QbSearcher.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/ResourceTables.h"
#include "ui/ModelessDlgHelper.h"

#include <QPointer>

#include <vector>

class CCheckListBox;
class CHistoryCombo;
class CQbEditor;
class CQbEditorFace;
class CQbFlatList;
class CQuibelDocCore;
class CSearchCategoryTree;
class CTreeCtrl;
class QLineEdit;

constexpr int IDC_SEARCH_TEXT = 1164;
constexpr int IDC_SEARCH_LOCATION = 1105;
constexpr int IDC_SEARCH_CHOOSE_LOCATION = 1109;
constexpr int IDC_SEARCH_CATEGORIES = 1197;
constexpr int IDC_SEARCH_SETTINGS = 1196;
constexpr int IDC_SEARCH_RESULT = 1102;
constexpr int IDC_SEARCH_DUPLICATES = 1057;
constexpr int IDC_SEARCH_BROKEN_LINKS = 1143;

// The main window's keys as the result list takes them: Enter without Alt
// stays the list's own.
std::vector<ACCEL> ResultListAccelerators(const std::vector<ACCEL>& table);

class CSearchDlg : public CDialog, public CModelessDlgHelper, public CDocumentListener
{
public:
    // The three categories, then the option texts in option id order.
    static const char* const kSettingTexts[8];

    explicit CSearchDlg(CWnd* parent);
    ~CSearchDlg() override;

    CDialog* GetDialog() override { return this; }

    // Binds the results to the controller, shows the dialog and searches
    // from the controller's current folder.
    void Open(CQbEditor* editor);
    // The controller the results are bound to; null while the window is
    // closed.
    CQbEditorFace* GetEditor() const;
    // Null shows no place.
    void SetSearchRoot(CQbObject* node);
    CQbSearcher& GetSearcher() { return m_searcher; }

    // The three searches.
    void Search();
    void FindDuplicates();
    void FindBrokenLinks();
    // The folder picker chooses the search root.
    void ChooseSearchRoot();

    BOOL OnInitDialog() override;
    // "検索(&F)".
    void OnOK() override { Search(); }
    // "閉じる" and Escape close the window; the dialog object stays.
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A removed search root gives way to the document root.
    void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) override;
    void OnObjectsInserted(const CQbObjectVector&) override { }
    void OnObjectsMoved(CQbObject*, const CQbObjectVector&) override { }
    void OnObjectChanged(CQbObject*) override { }
    void OnFolderSorted(CQbObject*) override { }
    void OnFolderUpdated(CQbObject*) override { }

    CQbFlatList* GetList() const;
    CHistoryCombo* GetTextBox() const;
    CCheckListBox* GetSettingList() const;
    CTreeCtrl* GetCategoryTree() const;
    QLineEdit* GetLocationBox() const;
    // The category whose settings the check list shows.
    const CString& GetCurrentCategory() const { return m_category; }

protected:
    // The close box closes the window like "閉じる".
    void closeEvent(QCloseEvent* event) override;

private:
    // The category selected in the tree.
    void OnCategorySelected(const CString& category);
    // The check marks of the category shown go into the searcher.
    void StoreSettings();
    void FillSettings();
    // The search text as typed and the check marks go into the searcher,
    // whose root is the document root again when it left the tree.
    void PrepareSearch();
    void ShowResults(const CQbObjectVector& nodes);
    // Keeps the searcher's settings, the size and the column widths.
    void OnDestroy();
    void ListenTo(CQuibelDocCore* document);

    CQbSearcher m_searcher;
    CString m_category;
    QPointer<CCheckListBox> m_settings;
    QPointer<CSearchCategoryTree> m_categories;
    QPointer<CHistoryCombo> m_text;
    QPointer<QLineEdit> m_location;
    QPointer<CQbFlatList> m_list;
    // The document whose removals may take the search root away.
    CQuibelDocCore* m_document = nullptr;
};
