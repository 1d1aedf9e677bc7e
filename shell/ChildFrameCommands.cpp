// The commands of a document window: the table that routes each editing,
// view and tool command (and its enabling) to the editing controller or the
// views, the undo and redo items with the name of the edit they step over,
// and the few commands the window runs itself (selecting all or the other
// rows, renumbering IDs, splitting the view). The check and save commands
// are ChildFrameRunCommands.cpp's; building the panes and the window's own
// messages are ChildFrame.cpp's.
#include "shell/ChildFrame.h"

#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/FileUtils.h"
#include "model/ObjectIdPool.h"
#include "platform/afx/Menu.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ui/ListCtrl.h"
#include "resources/Resource.h"
#include "shell/MainFrame.h"
#include "ui/CheckListBoxEx.h"
#include "ui/ColumnDlg.h"
#include "ui/OptionDlg.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The importance each command sets.
constexpr std::pair<UINT, int> kImportances[] = {
    {ID_IMPORTANCE_PLUS1000, 1000},
    {ID_IMPORTANCE_PLUS100, 100},
    {ID_IMPORTANCE_ZERO, 0},
    {ID_IMPORTANCE_MINUS100, -100},
    {ID_IMPORTANCE_MINUS1000, -1000},
};

// Both states are set and cleared together, so a row that leaves the selection also loses the
// focus.
constexpr UINT kSelectedAndFocused = LVIS_SELECTED | LVIS_FOCUSED;

// The selected rows in ascending order, which lose their selected and
// focused states.
std::vector<int> TakeListSelection(CListCtrl& list)
{
    // Every row is gathered before any is cleared, so the walk by selected state sees the whole
    // selection as it was.
    std::vector<int> rows;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    for (int row : rows)
        list.SetItemState(row, 0, kSelectedAndFocused);
    return rows;
}

// The first row is made visible and the selection mark; then each row is
// selected and focused in order, so the last one ends focused.
void SelectListRows(CListCtrl& list, const std::vector<int>& rows)
{
    // `rows` must not be empty; both callers check this before calling.
    list.EnsureVisible(rows.front(), FALSE);
    list.SetSelectionMark(rows.front());
    for (int row : rows)
        list.SetItemState(row, kSelectedAndFocused, kSelectedAndFocused);
}

} // namespace

// Linear search of the five pairs; an id that is not in the table gives 0, the same as
// ID_IMPORTANCE_ZERO.
int CChildFrame::ImportanceOfCommand(UINT id)
{
    for (const auto& [command, value] : kImportances) {
        if (command == id)
            return value;
    }
    return 0;
}

// Called from the constructor, so every handler is in place before the window exists; the handlers
// test the views and the controller because those are null until OnCreateClient.
void CChildFrame::RegisterCommands()
{
    RegisterEditCommands();
    RegisterViewCommands();
    RegisterRunCommands();
    RegisterToolCommands();
}

// Menu items also get the edit's name, toolbar buttons only the enabled state. The item's own text
// is read once per window and the position of its first '(' is kept. With base "Undo(&U)" (paren
// 4) and name "Delete" the item reads "Undo - Delete(&U)". Without a '(' the text is never
// changed.
void CChildFrame::UpdateUndoRedo(CCmdUI* cmdUI, bool undo)
{
    CQuibelDoc* document = GetDocument();
    CQbCommandManager* history = document ? document->GetCommandManager() : nullptr;
    // FALSE when there is no document or no command history.
    const BOOL possible = history && (undo ? history->CanUndo() : history->CanRedo());
    if (cmdUI->m_pMenu) {
        CString& base = undo ? m_undoText : m_redoText;
        int& paren = undo ? m_undoParen : m_redoParen;
        if (base.IsEmpty()) {
            cmdUI->m_pMenu->GetMenuString(cmdUI->m_nID, base, MF_BYCOMMAND);
            paren = base.Find('(');
        }
        if (!base.IsEmpty() && paren >= 0) {
            const CString name = !history ? CString()
                : undo                    ? history->GetUndoName()
                                          : history->GetRedoName();
            cmdUI->SetText(
                name.IsEmpty() ? base : base.Left(paren) + " - " + name + base.Mid(paren));
        }
    }
    cmdUI->Enable(possible);
}

// Does nothing when there is no history or no step in that direction, so a command that arrives
// while disabled is harmless.
void CChildFrame::StepHistory(bool undo)
{
    CQuibelDoc* document = GetDocument();
    CQbCommandManager* history = document ? document->GetCommandManager() : nullptr;
    if (!history || !(undo ? history->CanUndo() : history->CanRedo()))
        return;
    // The name is read before the step, because after it the history names another edit.
    const CString name = undo ? history->GetUndoName() : history->GetRedoName();
    try {
        if (undo)
            history->Undo();
        else
            history->Redo();
    } catch (const CCommandError& error) {
        // The history has stepped past the edit that failed, as it does for
        // every failure; the user learns which edit the document now lacks.
        CString text;
        // An edit without a name gets the general message; otherwise the name is put into it.
        if (name.IsEmpty())
            text = undo ? "元に戻せませんでした。" : "やり直せませんでした。";
        else
            text.Format(undo ? "「%s」を元に戻せませんでした。" : "「%s」をやり直せませんでした。",
                name.GetString());
        // The error's own text, when it has one, goes on a second line.
        if (error.HasOwnText())
            text += "\n" + error.GetMessage();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CChildFrame::RegisterEditCommands()
{
    AddCommand(ID_EDIT_UNDO, [this] { StepHistory(true); });
    AddUpdateCommandUI(ID_EDIT_UNDO, [this](CCmdUI* cmdUI) { UpdateUndoRedo(cmdUI, true); });
    AddCommand(ID_EDIT_REDO, [this] { StepHistory(false); });
    AddUpdateCommandUI(ID_EDIT_REDO, [this](CCmdUI* cmdUI) { UpdateUndoRedo(cmdUI, false); });

    // The editing controller's pairs: the command runs, its test enables.
    struct Pair
    {
        UINT id;
        // Null for the toolbar buttons, whose enabling ignores it.
        BOOL (CQbEditor::*test)();
        void (CQbEditor::*action)();
    };
    const Pair pairs[] = {
        {ID_EDIT_CUT, &CQbEditor::CanCut, &CQbEditor::Cut},
        {ID_EDIT_COPY, &CQbEditor::CanCopy, &CQbEditor::Copy},
        {ID_EDIT_PASTE, &CQbEditor::CanPaste, &CQbEditor::Paste},
        {ID_EDIT_DELETE, &CQbEditor::CanDelete, &CQbEditor::Delete},
        {ID_PASTE_SHORTCUT, &CQbEditor::CanPasteShortcut, &CQbEditor::PasteShortcut},
        {ID_CREATE_SHORTCUT, &CQbEditor::CanCreateShortcut, &CQbEditor::CreateShortcut},
        {ID_SHOW_LINK_TARGET, &CQbEditor::CanShowLinkTarget, &CQbEditor::ShowLinkTarget},
        {ID_VIEW_REFRESH, &CQbEditor::CanRefresh, &CQbEditor::Refresh},
        {ID_BROWSE, &CQbEditor::CanBrowse, &CQbEditor::Browse},
        {ID_PROPERTIES, &CQbEditor::CanProperties, &CQbEditor::Properties},
        {ID_SHOW_NEXT_UPDATED, &CQbEditor::CanShowNextUpdated, &CQbEditor::ShowNextUpdated},
        {ID_BUTTON_NEXT_UPDATED, &CQbEditor::CanShowNextUpdated, &CQbEditor::ShowNextUpdated},
    };
    // Each handler tests m_editor: it is null before the panes are built and after OnDestroy
    // resets it.
    for (const Pair& pair : pairs) {
        AddCommand(pair.id, [this, action = pair.action] {
            if (m_editor)
                (m_editor.get()->*action)();
        });
        AddUpdateCommandUI(pair.id, [this, test = pair.test](CCmdUI* cmdUI) {
            cmdUI->Enable(m_editor && (m_editor.get()->*test)());
        });
    }
    // The toolbar's buttons run the same but are enabled by the focus.
    const Pair buttons[] = {
        {ID_BUTTON_CUT, nullptr, &CQbEditor::Cut},
        {ID_BUTTON_COPY, nullptr, &CQbEditor::Copy},
        {ID_BUTTON_PROPERTIES, nullptr, &CQbEditor::Properties},
    };
    for (const Pair& button : buttons) {
        AddCommand(button.id, [this, action = button.action] {
            if (m_editor)
                (m_editor.get()->*action)();
        });
        // The button is enabled whenever the controller has a focused object, whatever its own
        // test would say.
        AddUpdateCommandUI(button.id,
            [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->HasFocusedObject()); });
    }
    AddCommand(ID_BUTTON_PASTE, [this] {
        if (m_editor)
            m_editor->Paste();
    });
    // Pasting also needs content on the object clipboard.
    AddUpdateCommandUI(ID_BUTTON_PASTE, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(
            m_editor && m_editor->HasFocusedObject() && CObjectClipboard::Instance().HasContent());
    });

    AddCommand(ID_LIST_SELECT_ALL, [this] { SelectAllRows(); });
    AddCommand(ID_LIST_INVERT_SELECTION, [this] { InvertSelection(); });
    AddCommand(ID_TREE_EXPAND_ALL, [this] {
        if (m_tree)
            m_tree->ExpandAll();
    });
    AddCommand(ID_TREE_COLLAPSE_ALL, [this] {
        if (m_tree)
            m_tree->CollapseAll();
    });

    // New nodes of each type.
    const std::pair<UINT, std::int32_t> creations[] = {
        {ID_NEW_FOLDER, OBJECT_TYPE_FOLDER},
        {ID_NEW_URL, OBJECT_TYPE_URL},
        {ID_NEW_SEPARATOR, OBJECT_TYPE_SEPARATOR},
        {ID_NEW_VIRTUAL_FOLDER, OBJECT_TYPE_VIRTUALFOLDER},
    };
    for (const auto& [id, type] : creations) {
        // The init-capture copies the type for the handler, because a structured binding cannot be
        // captured by name under C++17.
        AddCommand(id, [this, type = type] {
            if (m_editor)
                m_editor->CreateObject(type, CString(), CString());
        });
        AddUpdateCommandUI(
            id, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_editor && m_editor->CanCreateObject()); });
    }
    // Asks the browser for the URL and title of its active page; only a successful answer creates
    // the entry.
    AddCommand(ID_NEW_URL_FROM_BROWSER, [this] {
        CString url;
        CString title;
        // The browsers asked are those that answer DDE, and no Linux browser
        // does: an empty new entry would look as if the command had worked.
        if (!QueryBrowserWindowInfo(url, title)) {
            AfxMessageBox(
                "ブラウザから情報を取得できませんでした。\n"
                "この機能はDDEで応答するブラウザからページのURLとタイトルを取得しますが、"
                "Linuxのブラウザは応答しません。\n"
                "URLを作成するには「URLの作成」を使うか、ブラウザからURLをドラッグしてください。",
                MB_OK | MB_ICONINFORMATION);
            return;
        }
        if (m_editor)
            m_editor->CreateObject(OBJECT_TYPE_URL, title, url);
    });

    // Each id in the range is mapped to its value through ImportanceOfCommand; enabling asks the
    // controller about that same value.
    AddCommandRange(ID_IMPORTANCE_ZERO, ID_IMPORTANCE_PLUS1000, [this](UINT id) {
        if (m_editor)
            m_editor->SetImportance(ImportanceOfCommand(id));
    });
    AddUpdateCommandUIRange(ID_IMPORTANCE_ZERO, ID_IMPORTANCE_PLUS1000, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(m_editor && m_editor->CanSetImportance(ImportanceOfCommand(cmdUI->m_nID)));
    });
}

void CChildFrame::RegisterViewCommands()
{
    // The list listens to the dialog's header, so the columns chosen there reach the list.
    AddCommand(ID_VIEW_COLUMNS, [this] {
        if (!m_list)
            return;
        // Read back from the header: the user may have dragged columns.
        CColumnDlg dialog(
            m_list->GetColumnLayout().GetColumnIDs(), GetDefaultColumnIDs(), TRUE, this);
        dialog.AddHeaderListener(m_list);
        dialog.DoModal();
    });
    AddCommand(ID_VIEW_FIT_COLUMNS, [this] {
        if (m_editor)
            m_editor->AdjustColumns();
    });
    // Toggles the main window's topmost state; the item's check mark shows it.
    AddCommand(ID_VIEW_TOPMOST, [this] {
        if (CMainFrame* main = GetMainFrame())
            main->SetTopmost(!main->IsTopmost());
    });
    AddUpdateCommandUI(ID_VIEW_TOPMOST, [this](CCmdUI* cmdUI) {
        CMainFrame* main = GetMainFrame();
        cmdUI->Enable(main != nullptr);
        cmdUI->SetCheck(main && main->IsTopmost() ? 1 : 0);
    });
    AddCommand(ID_OPEN_OBJECT, [this] {
        if (m_list)
            m_list->OpenFocusedObject();
    });
    // Enabled only for a focused entry that has children.
    AddUpdateCommandUI(ID_OPEN_OBJECT, [this](CCmdUI* cmdUI) {
        CQbObject* focused = m_list ? m_list->GetFocused() : nullptr;
        cmdUI->Enable(focused && focused->GetChildren());
    });
    AddCommand(ID_GO_BACK, [this] {
        if (m_tree)
            m_tree->GoBack();
    });
    AddUpdateCommandUI(
        ID_GO_BACK, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_tree && m_tree->CanGoBack()); });
    AddCommand(ID_GO_FORWARD, [this] {
        if (m_tree)
            m_tree->GoForward();
    });
    AddUpdateCommandUI(
        ID_GO_FORWARD, [this](CCmdUI* cmdUI) { cmdUI->Enable(m_tree && m_tree->CanGoForward()); });
    // The parent is chosen in the tree; a folder without a parent disables the item.
    AddCommand(ID_GO_UP, [this] {
        CQbObject* focused = m_tree ? m_tree->GetFocused() : nullptr;
        if (focused && focused->GetParent())
            static_cast<CQbEditable*>(m_tree)->Select(focused->GetParent(), TRUE);
    });
    AddUpdateCommandUI(ID_GO_UP, [this](CCmdUI* cmdUI) {
        CQbObject* focused = m_tree ? m_tree->GetFocused() : nullptr;
        cmdUI->Enable(focused && focused->GetParent());
    });
    AddCommand(ID_ACTION, [this] {
        if (m_list && m_list->GetFocused())
            m_list->OpenFocusedObject();
    });
    // Needs the list to be the active view and to hold the keyboard focus as well.
    AddUpdateCommandUI(ID_ACTION, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(
            m_list && m_list->GetFocused() && GetActiveView() == m_list && m_list->hasFocus());
    });
    // Switches between tree and list; with any other view active, nothing happens.
    AddCommand(ID_NEXT_VIEW_PANE, [this] {
        if (GetActiveView() == m_tree)
            SetActiveView(m_list);
        else if (GetActiveView() == m_list)
            SetActiveView(m_tree);
    });
    AddCommand(ID_WINDOW_SPLIT_VIEW, [this] { SplitView(); });
}

void CChildFrame::RegisterToolCommands()
{
    AddCommand(ID_RENUMBER_IDS, [this] { RenumberIDs(); });
    // The tool menu and the tray menu open the same options dialog.
    auto options = [this] {
        COptionDlg dialog(this);
        dialog.DoModal();
    };
    AddCommand(ID_TOOL_OPTION, options);
    AddCommand(ID_TRAY_OPTION, options);
    AddCommand(ID_TOOL_SERVER_MODULE, [this] {
        if (CMainFrame* main = GetMainFrame())
            main->StartRegistrar(GetRegProgramPath());
    });
    // Enabled only with a main window, no registration program running and the program file
    // present.
    AddUpdateCommandUI(ID_TOOL_SERVER_MODULE, [this](CCmdUI* cmdUI) {
        CMainFrame* main = GetMainFrame();
        cmdUI->Enable(main && !main->IsRegistrarRunning() && FileExists(GetRegProgramPath()));
    });
    AddCommand(ID_EDIT_SEARCH, [this] {
        CMainFrame* main = GetMainFrame();
        if (main && m_editor)
            main->OpenSearch(m_editor.get());
    });
}

void CChildFrame::SelectAllRows()
{
    if (!m_list)
        return;
    CListCtrl& list = m_list->GetListCtrl();
    // Row indices 0 to count-1 in ascending order.
    std::vector<int> rows(static_cast<std::size_t>(list.GetItemCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    if (rows.empty())
        return;
    const CQbListView::CSelectionBatch batch(*m_list);
    // The rows already selected stay as they are: taking thousands out of
    // the selection only to give them back told the view of each one twice
    // and painted them all again. The view's one notice names the last row,
    // as when every row came anew.
    SelectListRows(list, rows);
    m_list->NoteSelected(rows.back());
}

// Relies on the ascending order of TakeListSelection. With 5 rows and {1,3} selected, `next` steps
// past 1 and 3, so the new selection is {0,2,4}. When every row was selected, the selection ends
// up empty.
void CChildFrame::InvertSelection()
{
    if (!m_list)
        return;
    CListCtrl& list = m_list->GetListCtrl();
    const int count = list.GetItemCount();
    if (count == 0)
        return;
    // The batch is kept for the whole function, so that clearing and selecting count as one change
    // of the view.
    const CQbListView::CSelectionBatch batch(*m_list);
    const std::vector<int> selected = TakeListSelection(list);
    std::vector<int> others;
    for (int row = 0, next = 0; row < count; ++row) {
        if (next < static_cast<int>(selected.size())
            && selected[static_cast<std::size_t>(next)] == row)
            ++next;
        else
            others.push_back(row);
    }
    if (!others.empty())
        SelectListRows(list, others);
}

void CChildFrame::RenumberIDs()
{
    CQuibelDoc* document = GetDocument();
    if (!document || !document->GetRoot())
        return;
    CString free;
    // The free IDs are shown in the question so that the user can decide whether renumbering is
    // worth it.
    document->GetIdPool()->ToString(free);
    CString question;
    question.Format("現在の空きID: [%s]\nリナンバーしますか？", free.GetString());
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    ::RenumberIDs(document->GetRoot());
    // The pool is rebuilt from the renumbered tree, so that its free IDs match the new numbers;
    // then the views are refreshed from the focused folder, or from the root when there is no
    // tree.
    document->GetIdPool()->Rebuild(document->GetRoot());
    document->NotifyRefresh(m_tree ? m_tree->GetFocused() : document->GetRoot());
}

void CChildFrame::SplitView()
{
    CMainFrame* main = GetMainFrame();
    if (!main)
        return;
    // Tiles the windows, then stores this window's layout in the configuration, because
    // OnCreateClient builds the new window from those values.
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
    StoreLayout();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    // Tiles again, so that the new window takes its share of the space.
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
}
