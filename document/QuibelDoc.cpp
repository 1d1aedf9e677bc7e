/*
 * Runs the document's edits, the callbacks of check runs and the loading and saving of files. Each
 * edit builds a command and passes it to RunCommand, which executes it, adds it to the undo
 * history only if it succeeds, and logs a message that names the nodes; a refused edit only shows
 * status text. A move from another document pairs an insert here with a remove in the source, and
 * each goes into its own document's history. Run callbacks mark items busy as they start, apply
 * the result as they finish, and clear leftover busy states when the run ends. Serialize picks the
 * binary or the text format by file extension, and either format holds one root folder with its
 * tree state.
 */
#include "document/QuibelDoc.h"

#include "checker/CheckerLog.h"
#include "document/CompoundCommands.h"
#include "document/DocumentCommands.h"
#include "document/EditingFunctions.h"
#include "document/QbCommandManager.h"
#include "document/ShellServices.h"
#include "document/TreeStateOwner.h"
#include "foundation/WindowUtils.h"
#include "model/ApplyCheckResult.h"
#include "model/ChangeStateOptions.h"
#include "model/LinkManager.h"
#include "model/NodeFactory.h"
#include "model/NodeLists.h"
#include "model/ObjectSelection.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbLink.h"
#include "model/QbTextStream.h"
#include "model/TreeEditing.h"
#include "platform/afx/FrameWnd.h"
#include "platform/files/CFile.h"
#include "platform/streams/CArchive.h"
#include "platform/streams/CArchiveException.h"
#include "platform/streams/TextFileStream.h"

#include <ios>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// What the status bar says of a refused edit. The command framework's own
// refusals carry the exception's class name, which means nothing to a user:
// they are said in the words the edits use for their own refusals.
CString RefusalText(const CCommandError& error, const char* verb)
{
    return error.HasOwnText() ? error.GetMessage() : CString(verb) + "がキャンセルされました";
}

} // namespace

CString MakeOperationMessage(const CQbObjectVector& nodes, const char* verb)
{
    CString text;
    // An empty list, or a null first node, gives an empty message.
    if (nodes.empty() || !nodes.front())
        return text;
    text.Format("「%s」", nodes.front()->GetTitle().GetString());
    // With three nodes, the message names the first node's title and gives the count 3 before the
    // verb.
    if (nodes.size() > 1)
        text.AppendFormat("等合計%d個のアイテム", static_cast<int>(nodes.size()));
    text.AppendFormat("を%sしました。", verb);
    return text;
}

CString MakeOperationMessage(CQbObject* node, const char* verb)
{
    return MakeOperationMessage(CQbObjectVector {node}, verb);
}

CQuibelDoc::CQuibelDoc()
{
    // Registered so that OnConfigChanged is called; the destructor removes the listener so the
    // subject never calls a destroyed document.
    GetConfigSubject().AddListener(this);
}

CQuibelDoc::~CQuibelDoc()
{
    GetConfigSubject().RemoveListener(this);
}

void CQuibelDoc::RunCommand(CQbCommand* command, const CQbObjectVector& logged, const char* verb)
{
    // Ownership is taken at once, so a command that throws is deleted; only a command that
    // succeeds is released to the history.
    std::unique_ptr<CQbCommand> owned(command);
    CQbCommandManager* history = GetCommandManager();
    try {
        // Only CCommandExecuteError counts as a refusal; any other exception passes on, and
        // `owned` still deletes the command.
        owned->Execute();
    } catch (const CCommandExecuteError& error) {
        ShowStatusText(RefusalText(error, verb));
        return;
    }
    // Named after the edit: an inserted alias shows its original's title.
    const CString message = MakeOperationMessage(logged, verb);
    history->Add(owned.release());
    WriteCheckerLog(message);
}

void CQuibelDoc::Remove(const CQbObjectVector& nodes)
{
    RunCommand(new CRemoveCommand(this, nodes), nodes, "削除");
}

void CQuibelDoc::Insert(CQbObjectVector& nodes, const CObjectSelection& place, BOOL convert)
{
    // Runs before the command is built, so the command inserts the aliases that replace the
    // dropped favorites.
    if (convert)
        ConvertToAliases(nodes);
    RunCommand(new CInsertCommand(this, nodes, place.folder, place.GetFirst()), nodes, "追加");
}

void CQuibelDoc::Move(CQbDoc* source, const CQbObjectVector& nodes, const CObjectSelection& place)
{
    // A null source, or this document itself, makes a plain move inside the tree.
    if (!source || source == this) {
        RunCommand(new CMoveCommand(this, nodes, place.folder, place.GetFirst()), nodes, "移動");
        return;
    }
    auto* sourceDocument = dynamic_cast<CQuibelDocCore*>(source);
    // A source of any other document type silently makes no move.
    if (!sourceDocument)
        return;
    // The copies belong to this document, and the originals stay with the source for the paired
    // remove.
    const CQbObjectVector copies = CopyObjects(nodes, source, this);
    std::unique_ptr<CCompoundInsertCommand> insert(
        new CCompoundInsertCommand(this, copies, place.folder, place.GetFirst()));
    std::unique_ptr<CCompoundRemoveCommand> remove(
        new CCompoundRemoveCommand(sourceDocument, nodes));
    CCompoundCommand::Pair(insert.get(), remove.get());
    CQbCommandManager* history = GetCommandManager();
    CQbCommandManager* sourceHistory = sourceDocument->GetCommandManager();
    try {
        // Only the insert is executed directly here.
        insert->Execute();
    } catch (const CCommandExecuteError& error) {
        ShowStatusText(RefusalText(error, "移動"));
        // Both commands are freed before their copies are deleted, because after a refusal no
        // command owns the copies.
        insert.reset();
        remove.reset();
        DeleteObjects(copies);
        return;
    }
    const CString message = MakeOperationMessage(copies, "移動");
    history->Add(insert.release());
    // Each document's history gets its own half of the move.
    sourceHistory->Add(remove.release());
    WriteCheckerLog(message);
}

void CQuibelDoc::Modify(CQbObject* node, CQbObject* modified)
{
    // Taken at once, so the modified copy is freed on every early return.
    std::unique_ptr<CQbObject> copy(modified);
    CQbObject* target = node ? node->GetTarget() : nullptr;
    if (!target || !copy)
        return;
    RunCommand(new CModifyCommand(this, target, copy.release()), CQbObjectVector {target}, "変更");
}

void CQuibelDoc::Browse(const CQbObjectVector& nodes, BOOL useCheckURL)
{
    // If opening fails, nothing is marked or logged.
    if (!OpenObjects(nodes, useCheckURL))
        return;
    SetModifiedFlag(TRUE);
    for (CQbObject* node : nodes)
        NotifyObjectChanged(node);
    WriteCheckerLog(MakeOperationMessage(nodes, "閲覧"));
}

void CQuibelDoc::Sort(CQbObject* folder, const CQbObjectColumnComparator& comparator)
{
    RunCommand(new CSortCommand(this, folder, comparator), CQbObjectVector {folder}, "整列");
}

void CQuibelDoc::NotifyRefresh(CQbObject* folder)
{
    SetModifiedFlag(TRUE);
    ForEachListener([folder](CDocumentListener* listener) { listener->OnFolderUpdated(folder); });
}

void CQuibelDoc::ObjectsChanged(const CQbObjectVector& nodes, const ChangeStateOptions& options)
{
    SetModifiedFlag(TRUE);
    // The options are applied before listeners are told, so they see the new states.
    options.Apply(nodes);
    for (CQbObject* node : nodes)
        NotifyObjectChanged(node);
}

void CQuibelDoc::ConvertToAliases(CQbObjectVector& nodes)
{
    // Conversion happens only when ConvertDrop is 1, something was dropped and a tree exists.
    if (CQuibelConfig::Instance().ConvertDrop != 1 || nodes.empty() || !root)
        return;
    for (const CQbObject* node : nodes) {
        // A null or parented node among the top-level dropped nodes stops the whole conversion.
        if (!node || node->GetParent())
            return;
    }
    // The first favorite of the tree for each address.
    std::unordered_map<std::string, CQbObject*> originals;
    ForEachWithDescendants(CQbObjectVector {root}, [&originals](CQbObject* node) {
        if (node->GetType() == OBJECT_TYPE_URL)
            originals.emplace(node->GetURL().Str(), node);
    });
    std::unordered_map<const CQbObject*, CQbLink*> replaced;
    // Dropped data may carry aliases of its own favorites; one whose
    // favorite is replaced must not keep aiming at the deleted node.
    CQbLinkVector droppedAliases;
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        if (auto* link = dynamic_cast<CQbLink*>(node))
            droppedAliases.push_back(link);
        if (node->GetType() != OBJECT_TYPE_URL)
            continue;
        const CString url = node->GetURL();
        if (url.IsEmpty())
            continue;
        auto found = originals.find(url.Str());
        // The node is skipped when no favorite in the tree has its address, or when that favorite
        // is the node itself.
        if (found == originals.end() || found->second == node)
            continue;
        auto* alias = new CQbLink(BROKEN_LINK_TITLE);
        alias->SetOriginal(found->second);
        if (CQbObject* parent = node->GetParent())
            parent->ReplaceChild(node, alias);
        // The pointer is recorded before delete; afterwards it is used only as a lookup key and is
        // never dereferenced.
        replaced.emplace(node, alias);
        delete node;
    }
    for (CQbLink* link : droppedAliases) {
        auto found = replaced.find(link->GetOriginal());
        if (found != replaced.end())
            link->SetOriginal(found->second->GetOriginal());
    }
    for (CQbObject*& node : nodes) {
        auto found = replaced.find(node);
        // A top-level replaced node has no parent to swap it, so the caller's vector is changed by
        // reference.
        if (found != replaced.end())
            node = found->second;
    }
}

void CQuibelDoc::SetObjectState(CQbObject* node, std::int32_t state)
{
    node->SetState(state);
    NotifyObjectChanged(node);
}

void CQuibelDoc::ResetBusyStates(const CQbObjectVector& nodes)
{
    for (CQbObject* node : nodes) {
        const std::int32_t state = node->GetState();
        // Other states, such as an error a check has just recorded, are left as they are.
        if (state == STATE_CHECKING || state == STATE_DOWNLOADING)
            SetObjectState(node, STATE_NORMAL);
    }
}

void CQuibelDoc::OnRunStarted(const CQbObjectVector&)
{
    SetModifiedFlag(TRUE);
}

void CQuibelDoc::OnItemStarted(CQbObject* item)
{
    SetObjectState(item, STATE_CHECKING);
}

void CQuibelDoc::OnItemProgress(CQbObject*, std::int32_t) { }

void CQuibelDoc::OnItemFinished(CQbObject* item, const CCheckResult& result)
{
    // A check result is applied in place, with no command, so it cannot be undone; fetched text
    // goes through Modify and can be undone.
    switch (runKind) {
    case RUN_CHECK:
        ApplyCheckResult(item, result);
        NotifyObjectChanged(item);
        break;
    case RUN_FETCH_COMMENT:
        ApplyFetchedText(item, result, false);
        break;
    case RUN_FETCH_TITLE:
        ApplyFetchedText(item, result, true);
        break;
    case RUN_WIZARD_TEST:
    case RUN_VIEW_HEADERS:
    case RUN_VIEW_BODY:
        item->SetState(STATE_NORMAL);
        NotifyObjectChanged(item);
        break;
    // Any other run kind leaves the item busy until OnRunEnded resets it.
    default:
        break;
    }
}

void CQuibelDoc::ApplyFetchedText(CQbObject* node, const CCheckResult& result, bool title)
{
    // The run's workers took the text from the page: this thread never
    // reads a page, however large.
    const CString& text = result.pageText;
    // With no text, the node stays busy until OnRunEnded resets it.
    if (text.IsEmpty())
        return;
    // The copy starts from the normal state, so a result that the node's
    // check flags ignore leaves no busy state behind.
    node->SetState(STATE_NORMAL);
    // An alias without target has no attributes to change.
    std::unique_ptr<CQbObject> copy(node->CloneShallow());
    if (!copy)
        return;
    ApplyCheckResult(copy.get(), result);
    if (title)
        copy->SetTitle(text);
    else
        copy->SetComment(text);
    // Modify applies the copy to the node's target through a command, so the fetched text lands in
    // the undo history.
    Modify(node, copy.release());
}

void CQuibelDoc::OnRunEnded(const CQbObjectVector& items, BOOL)
{
    ResetBusyStates(items);
}

void CQuibelDoc::OnConfigChanged(const CQuibelConfig&)
{
    CQbCommandManager* history = GetCommandManager();
    // The history is trimmed at once, so a lower limit takes effect before the next edit.
    history->limit = CommandLimitSetting();
    history->TrimHistory();
}

BOOL CQuibelDoc::IsBinaryDataFile(const CString& path)
{
    // For "dir/a.b/list.QBD" the name is "list.QBD" and the extension ".QBD" matches ignoring
    // case; for "dir.x/file" there is no dot, so the result is FALSE.
    const CString name = path.Mid(path.ReverseFind('/') + 1);
    const int dot = name.ReverseFind('.');
    return dot >= 0 && name.Mid(dot).CompareNoCase(".qbd") == 0 ? TRUE : FALSE;
}

BOOL CQuibelDoc::OnNewDocument()
{
    if (!CQuibelDocCore::OnNewDocument())
        return FALSE;
    // A new document starts with a fresh root folder and a default tree state.
    SetRoot(CreateRootFolder(), CTreeState());
    return TRUE;
}

BOOL CQuibelDoc::LoadData(CQbStream& stream)
{
    CQbFileData data {CQbObjectVector(), CTreeState()};
    data.Load(stream);
    // Only the first root becomes the tree; a data set holding no folder
    // to be the root makes no document.
    CQbObject* first = data.roots.empty() ? nullptr : data.roots.front();
    if (first && !first->GetChildren())
        first = nullptr;
    // For roots [F, G], G is deleted and F becomes the tree; if F is not a folder, both are
    // deleted and FALSE is returned.
    DeleteObjects(CQbObjectVector(data.roots.begin() + (first ? 1 : 0), data.roots.end()));
    if (!first)
        return FALSE;
    SetRoot(first, data.treeState);
    return TRUE;
}

BOOL CQuibelDoc::SaveData(CQbStream& stream)
{
    if (!root)
        return FALSE;
    CQbFileData data(CQbObjectVector {root}, treeState);
    data.renumberOnSave = CQuibelConfig::Instance().RenumberID;
    // The tree carries the new IDs from the start of the save.
    CIdPoolRebuild rebuild(data.renumberOnSave ? this : nullptr);
    return data.Save(stream);
}

void CQuibelDoc::Serialize(CArchive& archive)
{
    // The view's current tree state is taken first, so the saved state matches what the user sees.
    if (archive.IsStoring())
        TakeTreeStateFromWindow();
    CFile* file = archive.GetFile();
    const CString path = file ? file->GetFilePath() : CString();
    if (IsBinaryDataFile(path)) {
        CQbArchiveStream stream(archive);
        // A failed load or save is reported as a generic archive exception.
        if (archive.IsLoading() ? !LoadData(stream) : !SaveData(stream))
            AfxThrowArchiveException(CArchiveException::genericException);
        return;
    }
    // The text form reads and writes the file by its path. Its save replaces
    // the file through a text stream of its own, so the archive's own
    // replacement of the file is abandoned, and with it the empty archive.
    try {
        if (archive.IsLoading()) {
            CTextFileInput input;
            // Errors while opening or reading become std::ios_base::failure, which is turned into
            // an archive exception below.
            input.exceptions(std::ios_base::failbit | std::ios_base::badbit);
            input.open(path);
            CQbTextStream stream(input);
            if (!LoadData(stream))
                AfxThrowArchiveException(CArchiveException::genericException);
            return;
        }
        CTextFileOutput output;
        output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        output.open(path);
        CQbTextStream stream(output);
        // A stream destroyed before Close leaves the old file as it was.
        if (!SaveData(stream))
            AfxThrowArchiveException(CArchiveException::genericException);
        stream.Close();
    } catch (const std::ios_base::failure&) {
        AfxThrowArchiveException(CArchiveException::genericException);
    }
    if (file)
        file->Abort();
}

void CQuibelDoc::TakeTreeStateFromWindow()
{
    // Without a visible frame that owns a tree state, the stored `treeState` is kept.
    if (auto* window = dynamic_cast<CTreeStateOwner*>(FindVisibleViewFrame(this)))
        treeState = window->GetTreeState();
}
