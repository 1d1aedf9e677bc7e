/*
 * Tests the document's file handling on disk: round trips through the archive and the text form,
 * failed saves that keep the old file and show a message, and files that do not open. It also
 * covers which window's tree state a save records, and the document manager's dialogs, Save As,
 * refused names and the save-changes question. Each test gets a fresh temporary folder and a
 * document loaded from kTree with its modified flag cleared. CMessageBoxScript and
 * CFileDialogScript record the boxes and dialogs shown and supply the answers a test sets.
 * DocumentManagerTest adds an application with the program's document manager and one template, so
 * that DoSave and SaveModified run their usual prompts.
 */
#include "document/QuibelDoc.h"
#include "document/QuibelDocManager.h"
#include "document/TreeStateOwner.h"
#include "foundation/FileUtils.h"
#include "model/NodeLists.h"
#include "model/QbLink.h"
#include "platform/afx/App.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/FrameWnd.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"

#include "DocumentFixture.h"
#include "model/MemoryLineStream.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QWidget>
#include <sys/stat.h>

namespace {

using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

// The names in the folder.
std::size_t FileCount(const std::string& folder)
{
    return ListFiles(folder.c_str(), "*.*", FALSE).size();
}

std::string Message(const CMessageBoxScript& boxes)
{
    // The text of the last box shown, or an empty string when none was shown.
    return boxes.Count() ? Text(boxes.Shown().back().text) : std::string();
}

// A tree with a folder, favorites, an alias and a saved tree state: root (F
// (a, alias of b), b) with F selected and both folders expanded.
const Lines kTree = {"ROOTOBJECTCOUNT:1", "SELECTEDFOLDERID:1", "EXPANDEDFOLDERIDS:0,1", "_", //
    "TYPE:2", "ID:0", "TITLE:ブックマーク", "COUNT:2", "_", //
    "TYPE:2", "ID:1", "TITLE:F", "COUNT:2", "_", //
    "TYPE:1", "ID:2", "TITLE:表示", "URL:http://a.example/", "COMMENT:ソ\\", "_", //
    "TYPE:3", "ID:3", "ORIGINALID:4", "_", //
    "TYPE:1", "ID:4", "TITLE:b", "URL:http://b.example/", "VISITCOUNT:3", "_"};

class DocumentFileTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        RegisterQuibelResources();
        folder = testenv::MakeTempFolder("documents") + "/";
        CMemoryLineStream stream(kTree);
        ASSERT_TRUE(doc.LoadData(stream));
        // Each test starts unmodified, so IsModified reflects only its own edits.
        doc.SetModifiedFlag(FALSE);
    }

    // The tree and its state as one text.
    static std::string Describe(CQuibelDoc& document)
    {
        std::string text = Shape(document.GetRoot());
        for (const CQbObject* node : GetDescendants(document.GetRoot())) {
            // Per node it adds title, URL, comment and visit count, plus "->" and the original's
            // title for a linked alias or "->?" for an unresolved one.
            text += " " + Text(node->GetTitle()) + "|" + Text(node->GetURL()) + "|"
                + Text(node->GetComment()) + "|" + std::to_string(node->GetVisitCount());
            if (const CQbLink* alias = dynamic_cast<const CQbLink*>(node))
                text += alias->IsLinked() ? "->" + Text(alias->GetOriginal()->GetTitle()) : "->?";
        }
        // The selection and the expanded folders are part of the text, so the tree state read from
        // a file must survive the round trip too.
        const CTreeState state = document.GetTreeState();
        text += " selected:" + (state.selectedFolder ? Text(state.selectedFolder->GetTitle()) : "");
        for (const CQbObject* expanded : state.expandedFolders)
            text += " expanded:" + Text(expanded->GetTitle());
        return text;
    }

    std::string folder;
    CQuibelDoc doc;
};

TEST_F(DocumentFileTest, BothFormsReadBackWhatWasSaved)
{
    struct
    {
        const char* name;
        const char* start;
    } cases[] = {
        {"data.qbd", "\x11ROOTOBJECTCOUNT:1"},
        {"DATA.QBD", "\x11ROOTOBJECTCOUNT:1"},
        {"data.qbt", "ROOTOBJECTCOUNT:1\r\n"},
        {"data.txt", "ROOTOBJECTCOUNT:1\r\n"},
        {"data", "ROOTOBJECTCOUNT:1\r\n"},
    };
    // In kTree the alias names ORIGINALID 4, a favorite that is read after it, so the expected
    // text also checks that the forward reference was resolved.
    const std::string expected = Describe(doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
        const std::string bytes = ReadFileBytes(path);
        // rfind with position 0 can only match at the start, so this checks that the file begins
        // with the expected text.
        EXPECT_EQ(bytes.rfind(c.start, 0), 0u);

        CQuibelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path.c_str()));
        EXPECT_EQ(Describe(reopened), expected);
        EXPECT_FALSE(reopened.IsModified());
        // Saved again, the file is the same to the byte.
        ASSERT_TRUE(reopened.OnSaveDocument(path.c_str()));
        // A second save of the reopened document must give the very same bytes as the first.
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
}

TEST_F(DocumentFileTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    CMessageBoxScript boxes;
    for (const char* name : {"old.qbd", "old.qbt"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + name;
        WriteFileBytes(path, "the old file\r\n");
        // A full disk.
        const AtomicWriteFailureHook previous
            = SetAtomicWriteFailureHook([](const CString&) { return true; });
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        SetAtomicWriteFailureHook(previous);
        EXPECT_EQ(ReadFileBytes(path), "the old file\r\n");
        EXPECT_NE(Message(boxes), "");
        // Remembered so the read-only refusal can be shown to add exactly one box.
        const std::size_t shown = boxes.Count();

        // A read-only file is never replaced.
        chmod(path.c_str(), 0444);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(ReadFileBytes(path), "the old file\r\n");
        EXPECT_EQ(boxes.Count(), shown + 1);
        // Write permission is restored before the next pass.
        chmod(path.c_str(), 0644);
    }
    // No temporary file can be made where there is no folder.
    EXPECT_FALSE(doc.OnSaveDocument((folder + "missing/new.qbt").c_str()));
    EXPECT_FALSE(doc.OnSaveDocument((folder + "missing/new.qbd").c_str()));
    // Six boxes: two per name, for the failed write and the read-only file, plus one for each save
    // into the missing folder.
    EXPECT_EQ(boxes.Count(), 6u);
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(FileCount(folder), 2u);
}

TEST_F(DocumentFileTest, AFileWithoutARootFolderDoesNotOpen)
{
    CMessageBoxScript boxes;
    struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty.qbt", "ROOTOBJECTCOUNT:0\r\n_\r\n", "empty.qbt の形式が正しくありません。"},
        {"favorite.qbt", "ROOTOBJECTCOUNT:1\r\n_\r\nTYPE:1\r\nTITLE:a\r\n_\r\n",
            "favorite.qbt の形式が正しくありません。"},
        {"cut.qbt", "ROOTOBJECTCOUNT:1\r\n_\r\nTYPE:2\r\nTITLE:a\r\n",
            "cut.qbt の形式が正しくありません。"},
        {"empty.qbd", "\x11ROOTOBJECTCOUNT:0\x01_", "empty.qbd の形式が正しくありません。"},
        {"cut.qbd", "\x11ROOTOBJECTCOUNT:1\x01_\x06TYPE:2",
            "cut.qbd の終わりを越えて読み込もうとしました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        WriteFileBytes(path, c.bytes);
        CQuibelDoc opened;
        EXPECT_FALSE(opened.OnOpenDocument(path.c_str()));
        // A failed open leaves the document without a root. The message must name the file, and
        // the cut archive gets a different message from the other four.
        EXPECT_EQ(opened.GetRoot(), nullptr);
        EXPECT_NE(Message(boxes).find(c.message), std::string::npos) << Message(boxes);
    }
}

// A document window with one view of the document, shown or not, whose
// folder tree has F selected and the root expanded.
class CTreeFrame : public QWidget, public CFrameWnd, public CTreeStateOwner
{
public:
    // Creates one CQuibelView on the document through the create context. It sets a state with the
    // root's first child, F, selected and only the root expanded, then shows or hides itself.
    CTreeFrame(CQuibelDoc* document, bool shown)
    {
        CCreateContext context;
        context.m_pCurrentDoc = document;
        context.m_pNewViewClass = [] { return new CQuibelView; };
        CreateView(&context);
        CQbObject* root = document->GetRoot();
        state.SetSelectedFolder(root->GetChildren()->front());
        state.SetExpandedFolders({root});
        setVisible(shown);
    }
    QWidget* GetWindowWidget() const override { return const_cast<CTreeFrame*>(this); }
    // The document reads a window's tree state through this override when it saves.
    CTreeState GetTreeState() const override { return state; }

    CTreeState state;
};

TEST_F(DocumentFileTest, ASaveKeepsTheTreeStateOfTheWindowShowingTheDocument)
{
    // With auto delete off, destroying the last frame does not delete the fixture's document.
    doc.m_bAutoDelete = FALSE;
    const std::string path = folder + "state.qbt";
    auto* hidden = new CTreeFrame(&doc, false);
    // The hidden frame's state now selects the root, yet the file below still shows F selected and
    // both folders expanded, as read from kTree.
    hidden->state.SetSelectedFolder(doc.GetRoot());
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // No window shows the document: the state read from the file stays.
    EXPECT_NE(ReadFileBytes(path).find("SELECTEDFOLDERID:1\r\nEXPANDEDFOLDERIDS:0,1\r\n"),
        std::string::npos);

    auto* shown = new CTreeFrame(&doc, true);
    // The shown frame's state replaces the document's: F stays selected, only the root is
    // expanded, and the document keeps that state after the save.
    shown->state.SetExpandedFolders({doc.GetRoot()});
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_NE(ReadFileBytes(path).find("SELECTEDFOLDERID:1\r\nEXPANDEDFOLDERIDS:0\r\n"),
        std::string::npos);
    EXPECT_EQ(doc.GetTreeState().expandedFolders, CQbObjectVector {doc.GetRoot()});
    for (CTreeFrame* frame : {hidden, shown})
        frame->DestroyFrame();
    // Runs the deferred deletes queued by destroying the frames, so their widgets are deleted
    // before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program's document manager and template in an application object, as
// the editor has them.
class DocumentManagerTest : public DocumentFileTest
{
protected:
    void SetUp() override
    {
        DocumentFileTest::SetUp();
        app.m_pDocManager = new CQuibelDocManager;
        // The template's frame factory returns nullptr, so no window is made for a document.
        app.AddDocTemplate(new CMultiDocTemplate(
            IDR_QUIBELTYPE, RUNTIME_CLASS(CQuibelDoc),
            [] { return static_cast<CFrameWnd*>(nullptr); }, RUNTIME_CLASS(CQuibelView)));
    }

    CWinApp app {"Quibel"};
    CFileDialogScript dialogs;
    CMessageBoxScript boxes;
};

TEST_F(DocumentManagerTest, TheDialogsOfferTheArchiveFormFirstThenTheTextForm)
{
    CString name;
    // No answer is scripted, so the prompt returns FALSE, but the request it made is still
    // recorded.
    EXPECT_FALSE(app.m_pDocManager->DoPromptFileName(
        name, AFX_IDS_OPENFILE, OFN_FILEMUSTEXIST, TRUE, nullptr));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const FileDialogRequest request = dialogs.Shown().front();
    EXPECT_EQ(request.kind, FileDialogRequest::Open);
    EXPECT_EQ(request.title, CString("開く"));
    EXPECT_EQ(request.defaultExtension, CString("qbd"));
    // The caller asked only for OFN_FILEMUSTEXIST; the prompt adds the read-only and overwrite
    // flags to it.
    EXPECT_EQ(request.flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
        OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // Three filters, in this order: the archive form, the text form, then all files.
    ASSERT_EQ(request.nameFilters.size(), 3u);
    EXPECT_NE(request.nameFilters[0].Find("Quibelデータファイル"), -1);
    EXPECT_NE(request.nameFilters[0].Find("*.qbd"), -1);
    EXPECT_EQ(request.nameFilters[1], CString("Quibelテキストデータファイル (*.qbt)"));
    EXPECT_NE(request.nameFilters[2].Find("すべてのファイル"), -1);
}

TEST_F(DocumentManagerTest, SaveAsWritesTheFormOfTheChosenExtension)
{
    const std::string path = folder + "chosen.qbt";
    dialogs.Choose(path.c_str());
    EXPECT_TRUE(doc.DoSave(nullptr));
    EXPECT_EQ(doc.GetPathName(), CString(path.c_str()));
    // The chosen .qbt extension decides the form: the file starts with the text form's first line.
    EXPECT_EQ(ReadFileBytes(path).rfind("ROOTOBJECTCOUNT:1\r\n", 0), 0u);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown().front().kind, FileDialogRequest::Save);

    // Cancelled: nothing happens.
    EXPECT_FALSE(doc.DoSave(nullptr));
    // The scripted choice was used by the first save, so this one is cancelled and the path stays.
    EXPECT_EQ(doc.GetPathName(), CString(path.c_str()));
}

TEST_F(DocumentManagerTest, ANameWithoutACodePage932FormIsRefused)
{
    // "✓" has no code page 932 form: the dialog's answer names it escaped.
    const CString chosen = FromFileSystemPath(folder + "\xE2\x9C\x93.qbd");
    dialogs.Choose(chosen);
    EXPECT_FALSE(doc.DoSave(nullptr));
    // The refused name is never stored as the path and no file is made, and the message names the
    // characters it cannot handle.
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_TRUE(FileCount(folder) == 0);
    EXPECT_NE(Message(boxes).find("扱えない文字"), std::string::npos);
}

TEST_F(DocumentManagerTest, ChangesAreSavedOnlyWhenTheUserSaysYes)
{
    const std::string path = folder + "asked.qbd";
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // FALSE keeps the path out of the recent-files list.
    doc.SetPathName(path.c_str(), FALSE);
    const std::string saved = ReadFileBytes(path);
    // Removing the last node in tree order is enough to mark the document modified.
    doc.Remove({GetDescendants(doc.GetRoot()).back()});
    ASSERT_TRUE(doc.IsModified());

    boxes.Answer(IDCANCEL);
    // Cancel stops the close; No lets it go on without writing, so the file keeps its saved bytes.
    EXPECT_FALSE(doc.SaveModified());
    boxes.Answer(IDNO);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(ReadFileBytes(path), saved);
    // The question names the file by its name alone, without its folder.
    EXPECT_EQ(Message(boxes), "asked.qbd への変更を保存しますか?");

    boxes.Answer(IDYES);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_NE(ReadFileBytes(path), saved);
    EXPECT_FALSE(doc.IsModified());
    // After Yes the file is written, the flag is cleared and the title loses its mark.
    EXPECT_EQ(doc.GetTitle(), CString("asked.qbd"));
}

// An untitled document's title carries the mark of changes; the question
// names the document without it.
TEST_F(DocumentManagerTest, TheQuestionNamesAnUntitledDocumentWithoutTheMarkOfChanges)
{
    doc.SetTitle("Quibel3");
    doc.Remove({GetDescendants(doc.GetRoot()).back()});
    ASSERT_EQ(doc.GetTitle(), CString("Quibel3 *"));
    boxes.Answer(IDNO);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(Message(boxes), "Quibel3 への変更を保存しますか?");
    // Answering No leaves the document modified, so its title keeps the mark.
    EXPECT_EQ(doc.GetTitle(), CString("Quibel3 *"));
}

} // namespace
