/*
 * Checks the drag payload CQbDDData. A save writes a value naming the process and the main window,
 * the source document's address and one address per dragged node. A load hands back live nodes
 * only when that value matches its expectedMainWindow and the document is registered as open, and
 * it keeps only addresses that name nodes inside that document's tree. The fixture registers two
 * fake documents, each with its own tree.
 */
#include "model/GlobalDataTransfer.h"
#include "model/OpenDocuments.h"
#include "model/QbDDData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/threads/WinSync.h"

#include "FakeDocument.h"
#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

HWND FakeWindow(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

std::string Number(std::uint64_t value)
{
    // The value goes through long long, so a value of 2^63 or more prints as a negative number.
    return std::to_string(static_cast<long long>(value));
}

std::string Address(const void* address)
{
    return Number(reinterpret_cast<std::uintptr_t>(address));
}

// Two open documents; the drag starts in the first.
class DragDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        first = AddChild(root.get(), new CQbURL("first"));
        folder = AddChild(root.get(), new CQbFolder("folder"));
        inner = AddChild(folder, new CQbURL("inner"));
        otherNode = AddChild(otherRoot.get(), new CQbURL("elsewhere"));
    }

    // Never used as a real window; only its number goes into the saved value.
    const HWND mainWindow = FakeWindow(0x10010);
    TreePtr root {new CQbFolder("root")};
    TreePtr otherRoot {new CQbFolder("other")};
    CFakeDocument document {root.get()};
    CFakeDocument otherDocument {otherRoot.get()};
    COpenDocumentRegistration registration {&document};
    COpenDocumentRegistration otherRegistration {&otherDocument};
    CQbObject* first = nullptr;
    CQbObject* folder = nullptr;
    CQbObject* inner = nullptr;
    CQbObject* otherNode = nullptr;
};

TEST_F(DragDataTest, SameWindowGetsTheDraggedNodesThemselves)
{
    CQbDDData source(mainWindow, &document, {inner, first});
    HGLOBAL block = nullptr;
    ASSERT_TRUE(SaveDataToGlobal(block, source));

    CQbDDData target;
    target.expectedMainWindow = mainWindow;
    EXPECT_TRUE(LoadDataFromGlobal(block, target));
    // The dragged nodes come back in the order given, not in tree order: inner comes before first.
    EXPECT_EQ(target.objects, (CQbObjectVector {inner, first}));
    EXPECT_EQ(target.document, &document);
    EXPECT_EQ(target.mainWindow, mainWindow);

    CQbDDData empty(mainWindow, &document, {});
    // An empty selection saves nothing, and the block handle is set to null.
    EXPECT_FALSE(SaveDataToGlobal(block, empty));
    EXPECT_EQ(block, nullptr);
}

TEST_F(DragDataTest, WindowValueNamesTheProcessAndTheWindow)
{
    CQbDDData source(mainWindow, &document, {first});
    CMemoryLineStream stream;
    ASSERT_TRUE(source.Save(stream));
    const std::uint64_t window
        = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) | 0x10010;
    EXPECT_EQ(stream.lines,
        (Lines {"ROOTOBJECTCOUNT:1", "MAINHWND:" + Number(window),
            "DOCUMENTPTR:" + Address(&document), "OBJECTPTR:" + Address(first), "_"}));
    EXPECT_EQ(MakeDragWindowValue(mainWindow), window);
}

TEST_F(DragDataTest, BlockOfAnotherProcessOrWindowIsRefusedUnread)
{
    const std::uint64_t ours = MakeDragWindowValue(mainWindow);
    // Only the high half, the process, differs here; the next value differs only in the low half,
    // the window.
    const std::uint64_t otherProcess = ours + (std::uint64_t(1) << 32);
    const std::uint64_t otherWindow = MakeDragWindowValue(FakeWindow(0x10012));
    // The addresses would be nodes here: they are never looked at.
    for (std::uint64_t window : {otherProcess, otherWindow}) {
        CMemoryLineStream stream({"ROOTOBJECTCOUNT:1", "DOCUMENTPTR:" + Address(&document),
            "MAINHWND:" + Number(window), "OBJECTPTR:" + Address(first), "_"});
        CQbDDData target;
        target.objects = {first};
        target.expectedMainWindow = mainWindow;
        EXPECT_FALSE(target.Load(stream));
        EXPECT_TRUE(target.objects.empty());
        EXPECT_EQ(target.document, nullptr);
        EXPECT_EQ(target.mainWindow, nullptr);
        // The load stops right after the mismatching MAINHWND line and leaves the object lines
        // unread. It clears the objects, the document and the window, including the document it
        // had already read before.
        EXPECT_EQ(stream.Unread(), (Lines {"OBJECTPTR:" + Address(first), "_"}));
    }

    CMemoryLineStream noWindow(
        {"DOCUMENTPTR:" + Address(&document), "OBJECTPTR:" + Address(first), "_"});
    CQbDDData target;
    target.expectedMainWindow = mainWindow;
    // A stream with no MAINHWND line at all is refused as well.
    EXPECT_FALSE(target.Load(noWindow));
    EXPECT_TRUE(target.objects.empty());
}

TEST_F(DragDataTest, OnlyNodesOfTheNamedOpenDocumentAreKept)
{
    class CTransient : public CQbURL
    {
    public:
        bool IsPersistent() const override { return false; }
    };
    CQbObject* transient = AddChild(root.get(), new CTransient());
    CQbURL loose("not in any tree");
    const std::string window = "MAINHWND:" + Number(MakeDragWindowValue(mainWindow));

    CMemoryLineStream stream({window, "DOCUMENTPTR:" + Address(&document),
        "OBJECTPTR:" + Address(otherNode), "OBJECTPTR:" + Address(&loose),
        "OBJECTPTR:" + Address(transient), "OBJECTPTR:12345678", "OBJECTPTR:-8",
        "OBJECTPTR:" + Address(folder), "OBJECTPTR:" + Address(root.get()), "_"});
    CQbDDData target;
    target.expectedMainWindow = mainWindow;
    // Of the seven addresses, five are dropped: the other document's node, a node in no tree, a
    // non-persistent node, an address of no node and a negative number. Only folder and the root
    // itself stay, in stream order.
    EXPECT_TRUE(target.Load(stream));
    EXPECT_EQ(target.objects, (CQbObjectVector {folder, root.get()}));

    // A document that is not open (any more) keeps nothing.
    UnregisterOpenDocument(&otherDocument);
    CMemoryLineStream closed(
        {window, "DOCUMENTPTR:" + Address(&otherDocument), "OBJECTPTR:" + Address(otherNode), "_"});
    EXPECT_FALSE(target.Load(closed));
    EXPECT_TRUE(target.objects.empty());
    EXPECT_EQ(target.document, nullptr);
    // Unregistering one document leaves the other one still findable by its address.
    EXPECT_EQ(FindOpenDocument(reinterpret_cast<std::uintptr_t>(&document)), &document);
    EXPECT_EQ(FindOpenDocument(reinterpret_cast<std::uintptr_t>(&otherDocument)), nullptr);
}

} // namespace
