// The editor's document: one data file's tree of nodes. Every edit runs as
// an undoable command on the document's history and writes one log line;
// check and page-save runs mark its nodes busy and bring their results in;
// it is loaded from and saved to the archive form (".qbd") or the text form
// (any other extension) of the data file.
#pragma once

#include "checker/CheckerListener.h"
#include "document/QuibelDocCore.h"
#include "foundation/ConfigSubject.h"
#include "model/OpenDocuments.h"

class CArchive;
class CQbCommand;
class CQbStream;

// The log text of an edit: 「title of the first node」, then
// 等合計N個のアイテム when there are several, then を<verb>しました。; empty
// for an empty list.
CString MakeOperationMessage(const CQbObjectVector& nodes, const char* verb);
CString MakeOperationMessage(CQbObject* node, const char* verb);

class CQuibelDoc : public CQuibelDocCore, public CQbCheckerListener, public CConfigListener
{
public:
    CQuibelDoc();
    ~CQuibelDoc() override;

    void Remove(const CQbObjectVector& nodes) override;
    void Insert(CQbObjectVector& nodes, const CObjectSelection& place, BOOL convert) override;
    void Move(CQbDoc* source, const CQbObjectVector& nodes, const CObjectSelection& place) override;
    // Changes the node's target; an alias without target is left alone (and
    // the copy deleted).
    void Modify(CQbObject* node, CQbObject* modified) override;
    void Browse(const CQbObjectVector& nodes, BOOL useCheckURL) override;
    void Sort(CQbObject* folder, const CQbObjectColumnComparator& comparator) override;
    void NotifyRefresh(CQbObject* folder) override;
    void ObjectsChanged(const CQbObjectVector& nodes, const ChangeStateOptions& options) override;

    // The form follows the file's extension. A load that yields no root
    // folder raises the archive's generic error, and so does a save of a
    // document without a root.
    void Serialize(CArchive& archive) override;
    // A new tree: the root folder "ブックマーク" alone.
    BOOL OnNewDocument() override;

    virtual void SetObjectState(CQbObject* node, std::int32_t state);
    // Nodes being checked or saved go back to the normal state; others stay.
    virtual void ResetBusyStates(const CQbObjectVector& nodes);

    void OnRunStarted(const CQbObjectVector& items) override;
    void OnItemStarted(CQbObject* item) override;
    void OnItemProgress(CQbObject* item, std::int32_t bytesRead) override;
    // By the run's kind: a check applies its result; a title or comment
    // fetch changes the node as an undoable edit; the others only end the
    // busy mark.
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override;
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override;

    // The history takes the "CommandLimit" setting.
    void OnConfigChanged(const CQuibelConfig& previous) override;

    // The first root of the stream becomes the document's tree (further
    // roots are deleted). FALSE, with nothing changed, when the stream
    // holds no root folder.
    BOOL LoadData(CQbStream& stream);
    // Writes the tree; with "RenumberID" the tree is renumbered on the way
    // and the ID pool rebuilt. FALSE without a root.
    BOOL SaveData(CQbStream& stream);
    // TRUE for the extension ".qbd" in any letter case.
    static BOOL IsBinaryDataFile(const CString& path);
    // The tree state becomes that of the folder tree showing the document,
    // when the frame of its first visible view is a document window
    // (CTreeStateOwner).
    void TakeTreeStateFromWindow();

private:
    // New favorites that the tree already holds become aliases of the first
    // of them in traversal order ("ConvertDrop" 1).
    void ConvertToAliases(CQbObjectVector& nodes);
    // Executes the command, keeps it in the history and logs the edit; a
    // refusal shows the command's text in the status bar instead and
    // destroys the command.
    void RunCommand(CQbCommand* command, const CQbObjectVector& logged, const char* verb);
    // A title or comment fetched for the node, as an undoable edit.
    void ApplyFetchedText(CQbObject* node, const CCheckResult& result, bool title);

    COpenDocumentRegistration registration {this};
};
