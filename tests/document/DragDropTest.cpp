/*
 * Checks which drop parser takes a piece of clipboard data, and the titles, URLs and times of the
 * favorites it makes. Each drop builds a fresh parser chain from CreateDropParsers for the target
 * document and keeps it in the fixture, so a test can look at the parser that answered and at the
 * nodes it holds. A test hook takes the place of the system drag loop: it gets the data a drag
 * source offers and either inspects it or drops it into the other document. Both fixture documents
 * are registered as open, so a drag out of one can land in the other.
 */
#include "document/DropParsers.h"
#include "document/QbDDSource.h"
#include "document/ShellServices.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/TempDir.h"
#include "foundation/UrlUtils.h"
#include "model/OpenDocuments.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/text/CodePage.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include "DocumentFixture.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

QByteArray Utf16(const QString& text)
{
    // The bytes are the string's UTF-16 code units in host byte order; size() counts code units,
    // so the byte length is twice that.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray MozUrl(const char* url, const char* title)
{
    // The URL and the title go on two lines of one UTF-16 text.
    return Utf16(QString::fromUtf8(url) + "\n" + QString::fromUtf8(title));
}

// A copy of what one drop produced, taken from the parser right after parsing.
struct DropResult
{
    bool accepted = false;
    Strings titles;
    Strings urls;
    CQbObjectVector nodes;
    CQbDoc* sourceDocument = nullptr;
};

class DragDropTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Drag tests compare the shortcut files a drag writes against this folder's path.
        ASSERT_TRUE(temp.SetPath(GetTempFolderPath()));
        // The nodes are added straight into the tree and get no insert notification.
        first = AddChild(document.GetRoot(), new CProbeURL("first"));
        folder = AddChild(document.GetRoot(), new CProbeFolder("folder"));
        inner = AddChild(folder, new CProbeURL("inner"));
    }

    // Drops the data on `target` as a view does; the nodes made stay with
    // the test's parser.
    DropResult Drop(const QMimeData& mime, DROPEFFECT effect, CQbDoc* target = nullptr,
        HWND mainWindow = nullptr)
    {
        COleDataObject data;
        data.Attach(&mime);
        // The parser is replaced on every call, so `parser->current` always belongs to the latest
        // drop.
        parser = std::make_unique<CQbDDParser>(
            CreateDropParsers(mainWindow, target ? target : &document));
        DropResult result;
        // Parse runs only after CanParse accepts the data; otherwise the drop counts as refused.
        result.accepted = parser->CanParse(&data) && parser->Parse(&data, effect);
        result.nodes = parser->nodes;
        result.sourceDocument = parser->sourceDocument;
        for (const CQbObject* node : parser->nodes) {
            result.titles.push_back(Text(node->GetTitle()));
            result.urls.push_back(Text(node->GetURL()));
        }
        return result;
    }

    // The process's temporary folder, where a drag writes its shortcut files.
    CTempDir temp;
    CTestDocument document;
    CTestDocument other {"Other"};
    COpenDocumentRegistration registration {&document};
    COpenDocumentRegistration otherRegistration {&other};
    CQbObject* first = nullptr;
    CQbObject* folder = nullptr;
    CQbObject* inner = nullptr;
    std::unique_ptr<CQbDDParser> parser;
};

TEST_F(DragDropTest, BrowserLinkDropsAsOneFavoriteWithoutUrlInItsTitle)
{
    QMimeData link;
    // The link carries its title on the moz-url line, so the favorite's title is that title alone
    // and not the address.
    link.setData("text/x-moz-url", MozUrl("http://example.com/a", u8"日本の頁"));
    link.setData("text/plain", "http://example.com/a");
    DropResult result = Drop(link, DROPEFFECT_MOVE);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.titles, Strings {"日本の頁"});
    EXPECT_EQ(result.urls, Strings {"http://example.com/a"});
    // The times are -1 because a browser link carries no add or modify time.
    EXPECT_EQ(result.nodes[0]->GetAddTime(), -1);
    EXPECT_EQ(result.nodes[0]->GetModifyTime(), -1);
    // The data did not come from an open document, so no source document is reported and the nodes
    // are new.
    EXPECT_EQ(result.sourceDocument, nullptr);
    EXPECT_NE(dynamic_cast<CDDURLParser*>(parser->current), nullptr);

    // A link without its text is no link a browser drags.
    QMimeData bare;
    // Only the moz-url format is set here, with no text/plain beside it.
    bare.setData("text/x-moz-url", MozUrl("http://example.com/b", "Bare"));
    EXPECT_FALSE(Drop(bare, DROPEFFECT_COPY).accepted);
}

// A link's text with a line break or a tab in it gives the URL a browser
// reads there, without them: a URL that kept one could be written to no
// shortcut again.
TEST_F(DragDropTest, ALinksLineBreaksAreNoPartOfItsUrl)
{
    QMimeData link;
    link.setData("text/x-moz-url", MozUrl("http://example.com/a\nb", "Page"));
    // The plain-text form adds a CR LF and a tab; once they are stripped it gives the same address
    // as the moz-url line.
    link.setData("text/plain", "http://example.com/a\r\n\tb");
    DropResult result = Drop(link, DROPEFFECT_COPY);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.urls, Strings {"http://example.com/ab"});

    // Bytes that are no character are escaped as a browser sends them.
    QMimeData bytes;
    // The explicit length keeps the NUL bytes, which the plain string constructor would stop at.
    bytes.setData("application/x-qt-windows-mime;value=\"Netscape Bookmark\"",
        QByteArray("http://ns.example/\xF9"
                   "7\0",
            22));
    bytes.setData("text/x-moz-url", MozUrl("http://ns.example/", "Page"));
    DropResult escaped = Drop(bytes, DROPEFFECT_COPY);
    ASSERT_TRUE(escaped.accepted);
    // The byte that is not a character comes out as %F9, and the 7 after it is kept.
    EXPECT_EQ(escaped.urls, Strings {"http://ns.example/%F97"});

    QMimeData breaks;
    breaks.setData("text/x-moz-url", MozUrl("\n", "Page"));
    breaks.setData("text/plain", "\r\n");
    // A URL made only of line breaks is empty once they are removed, so nothing is made.
    EXPECT_FALSE(Drop(breaks, DROPEFFECT_COPY).accepted);
}

TEST_F(DragDropTest, NetscapeBookmarkLosesTheShortcutPrefix)
{
    QMimeData data;
    data.setData("application/x-qt-windows-mime;value=\"Netscape Bookmark\"",
        QByteArray("http://ns.example/\0", 19));
    data.setData("text/x-moz-url", MozUrl("http://ns.example/", u8"ショートカット Page"));
    DropResult result = Drop(data, DROPEFFECT_COPY);
    ASSERT_TRUE(result.accepted);
    // The Netscape descriptor parser removes the leading prefix text from the moz-url title.
    EXPECT_EQ(result.titles, Strings {"Page"});
    EXPECT_EQ(result.urls, Strings {"http://ns.example/"});

    // The URL parser reads the same descriptor with its prefix.
    data.setData("text/plain", "http://ns.example/");
    // With text/plain present the URL parser takes the drop first and keeps the title unchanged.
    EXPECT_EQ(Drop(data, DROPEFFECT_COPY).titles, Strings {"ショートカット Page"});
}

TEST_F(DragDropTest, DroppedFilesBecomeFavorites)
{
    std::string folderPath = testenv::MakeTempFolder("drop");
    // The last argument sets the file's modified time, which the favorite takes over.
    testenv::WriteFileBytesAt(
        folderPath + "/Site One.url", "[InternetShortcut]\r\nURL=http://one/\r\n", 1100000000);
    // An upper-case extension and bare LF line ends are read as a shortcut all the same.
    testenv::WriteFileBytes(folderPath + "/two.URL", "[InternetShortcut]\nURL=http://two/\n");
    testenv::WriteFileBytesAt(folderPath + "/notes.txt", "text", 1200000000);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folderPath + "/Site One.url")),
        QUrl::fromLocalFile(QString::fromStdString(folderPath + "/two.URL")),
        QUrl::fromLocalFile(QString::fromStdString(folderPath + "/notes.txt")),
        QUrl::fromLocalFile(QString::fromStdString(folderPath + "/gone.txt"))});
    DropResult result = Drop(files, DROPEFFECT_MOVE);
    ASSERT_TRUE(result.accepted);
    // Shortcut files lose their extension in the title. The plain file becomes a favorite of its
    // file URL, and the missing file is skipped.
    EXPECT_EQ(result.titles, (Strings {"Site One", "two", "notes"}));
    EXPECT_EQ(result.urls,
        (Strings {"http://one/", "http://two/",
            Text(PathToFileUrl(CString(folderPath + "/notes.txt")))}));
    EXPECT_EQ(result.nodes[0]->GetModifyTime(), 1100000000);
    EXPECT_EQ(result.nodes[2]->GetModifyTime(), 1200000000);
    // The add time comes from the clock at the drop, so it is only checked to be set.
    EXPECT_GT(result.nodes[2]->GetAddTime(), 0);

    QMimeData missing;
    missing.setUrls({QUrl::fromLocalFile(QString::fromStdString(folderPath + "/gone.txt"))});
    // A drop whose only file is missing makes no node and is refused.
    EXPECT_FALSE(Drop(missing, DROPEFFECT_COPY).accepted);
}

TEST_F(DragDropTest, UriListOfWebAddressesAloneIsRefused)
{
    // Several web URLs without a title: no parser reads a bare address list.
    QMimeData list;
    // The list holds a comment line and two addresses, but no titles.
    list.setData("text/uri-list", "# links\r\nhttp://a/\r\nhttp://b/\r\n");
    DropResult result = Drop(list, DROPEFFECT_COPY);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.nodes.empty());
}

// Runs a drag of the nodes out of `source` and drops it on the other
// document with `effect`.
DropResult DragToOther(CQbDoc* source, const CQbObjectVector& nodes, DROPEFFECT effect,
    const std::function<DropResult(const QMimeData&, DROPEFFECT)>& drop)
{
    DropResult result;
    // The hook ignores the effect the drag proposes and returns the one the test asked for, so the
    // source sees a finished move or copy.
    DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& mime, DROPEFFECT) {
        result = drop(mime, effect);
        return effect;
    });
    RunDragSource(source, nodes);
    // The hook is a process-wide setting, so the previous one is put back for later tests.
    SetDragDropHookForTesting(previous);
    return result;
}

TEST_F(DragDropTest, MoveInsideTheEditorKeepsTheNodesAndCtrlCopies)
{
    auto drop
        = [this](const QMimeData& mime, DROPEFFECT effect) { return Drop(mime, effect, &other); };
    DropResult moved = DragToOther(&document, {inner, first}, DROPEFFECT_MOVE, drop);
    ASSERT_TRUE(moved.accepted);
    // A move within the same program hands over the dragged nodes themselves, in drag order, along
    // with their document. The target can then remove them from the source.
    EXPECT_EQ(moved.nodes, (CQbObjectVector {inner, first})) << "the nodes themselves";
    EXPECT_EQ(moved.sourceDocument, &document);
    parser.reset();
    // Releasing the drop's parser must leave moved nodes alive, because the source document still
    // owns them.
    EXPECT_FALSE(IsDeleted(inner)) << "the nodes of a move stay their document's";

    DropResult copied = DragToOther(&document, {folder}, DROPEFFECT_COPY, drop);
    ASSERT_EQ(copied.nodes.size(), 1u);
    // A copy is a new node with copies of its children, and no source document is named, so
    // nothing is removed.
    EXPECT_NE(copied.nodes[0], folder);
    EXPECT_EQ(ChildTitles(copied.nodes[0]), Strings {"inner"});
    EXPECT_EQ(copied.sourceDocument, nullptr);
}

TEST_F(DragDropTest, DragFromAnotherWindowArrivesAsCopiesWithNewIds)
{
    first->SetID(7);
    HWND window = reinterpret_cast<HWND>(0x10010);
    DropResult result;
    DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& mime, DROPEFFECT) {
        // Another main window: its addresses are never used.
        result = Drop(mime, DROPEFFECT_MOVE, &other, reinterpret_cast<HWND>(0x20020));
        return DROPEFFECT_MOVE;
    });
    CQbDDSource source({first}, window, &document);
    // The formats are prepared before the drag starts, as RunDragSource would do.
    source.PrepareFormats();
    source.DoDragDrop();
    SetDragDropHookForTesting(previous);
    ASSERT_EQ(result.nodes.size(), 1u);
    EXPECT_NE(result.nodes[0], first);
    EXPECT_EQ(result.titles, Strings {"first"});
    // The id 7 set on the source node is not carried over; the copy's id is -1.
    EXPECT_EQ(result.nodes[0]->GetID(), -1);
    EXPECT_EQ(result.sourceDocument, nullptr);
}

TEST_F(DragDropTest, DamagedOwnDataIsAcceptedWithoutNodes)
{
    // Each entry is own-format data that cannot be read: a short byte run, plain text, and nothing
    // at all.
    const QByteArray damaged[]
        = {QByteArray("\xFF\xFF\xFF\x7F", 4), QByteArray("garbage"), QByteArray()};
    for (const QByteArray& bytes : damaged) {
        QMimeData data;
        data.setData("application/x-quibel-dd", bytes);
        data.setData("application/x-quibel", bytes);
        DropResult result = Drop(data, DROPEFFECT_MOVE);
        // The own format still claims the drop, but no nodes are made from it.
        EXPECT_TRUE(result.accepted);
        EXPECT_TRUE(result.nodes.empty());
    }
}

TEST_F(DragDropTest, DragOffersAddressFormatsOnlyForNodesWithTitleAndUrl)
{
    // The title has '/' and ':' in it, which the shortcut file name turns into '_'.
    CQbObject* second = AddChild(document.GetRoot(), new CProbeURL("a/b:c"));
    QStringList formats;
    QList<QUrl> files;
    QByteArray text;
    auto look = [&](const QMimeData& mime, DROPEFFECT) {
        formats = mime.formats();
        files = mime.urls();
        text = mime.data("text/plain");
        return DROPEFFECT_COPY;
    };
    DragDropHook previous = SetDragDropHookForTesting(look);
    RunDragSource(&document, {first, folder, second});
    // With a favorite leading the selection, the address formats come before the two own formats.
    // text/plain holds only the first node's URL.
    EXPECT_EQ(formats,
        (QStringList {"text/plain", "text/x-moz-url", "text/uri-list", "application/x-quibel-dd",
            "application/x-quibel"}));
    EXPECT_EQ(text, "http://example.com/first");
    const QString tempFolder = QString::fromStdString(ToFileSystemPath(temp.GetPath().Str()));
    EXPECT_EQ(files,
        (QList<QUrl> {QUrl::fromLocalFile(tempFolder + "first.url"),
            QUrl::fromLocalFile(tempFolder + "a_b_c.url")}));

    RunDragSource(&document, {folder, first});
    // With the folder leading the selection, only the two own formats are offered.
    EXPECT_EQ(formats, (QStringList {"application/x-quibel-dd", "application/x-quibel"}));
    SetDragDropHookForTesting(previous);
}

TEST_F(DragDropTest, FailedDragIsReported)
{
    Strings status;
    CStatusRecorder statusRecorder(status);
    DragDropHook previous = SetDragDropHookForTesting(
        [](const QMimeData&, DROPEFFECT) -> DROPEFFECT { throw std::runtime_error("lost"); });
    // Collects the message boxes raised during the drag so they can be counted and read.
    CMessageBoxScript boxes;
    RunDragSource(&document, {first});
    SetDragDropHookForTesting(previous);
    EXPECT_EQ(status, Strings {"ドラッグ&ドロップが失敗しました!!"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "ドラッグ&ドロップが失敗しました!!");
    // The root still holds only first and folder.
    EXPECT_EQ(document.GetRoot()->GetChildren()->size(), 2u) << "the document is unchanged";
}

} // namespace
