/*
 * Tests drops and drags through the handler the views call. Browser link data becomes a favorite
 * at the view's drop place, or an alias when its address is already in the document. Drops with no
 * content or no usable place are refused, and nodes dragged from the list move within the
 * document. DropOn wraps mime data in a data object and runs the drop. DragTo hooks the drag so
 * that its data is dropped at once on a chosen view.
 */
#include "document/DropParsers.h"

#include "EditorFixture.h"

#include <QMimeData>

#include <functional>

namespace {

QByteArray MozUrl(const char* url, const char* title)
{
    // text/x-moz-url holds the address and the title separated by a line break, in UTF-16; the
    // bytes are copied out at two per character.
    const QString text = QString::fromUtf8(url) + "\n" + QString::fromUtf8(title);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Drops on the views run through the handler the views call; the address
// conversion of drops is on.
class EditorDragDropTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The setting is global, so its value is saved here and put back in TearDown.
        savedConvert = CQuibelConfig::Instance().ConvertDrop;
        CQuibelConfig::Instance().ConvertDrop = 1;
    }
    void TearDown() override
    {
        CQuibelConfig::Instance().ConvertDrop = savedConvert;
        EditorTest::TearDown();
    }

    BOOL DropOn(CFakeView& view, const QMimeData& mime, DROPEFFECT effect)
    {
        COleDataObject data;
        data.Attach(&mime);
        return ExecuteDragDrop(editor.get(), &view, &data, effect);
    }

    // Drags the active view's drag objects and drops them on the view.
    BOOL DragTo(CFakeView& view, DROPEFFECT effect)
    {
        BOOL dropped = FALSE;
        // The hook runs in place of a drag loop: it drops what the drag produced on the view and
        // reports the effect as done.
        DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& mime, DROPEFFECT) {
            dropped = DropOn(view, mime, effect);
            return effect;
        });
        editor->Drag();
        // The earlier hook is restored so that later drags are unaffected.
        SetDragDropHookForTesting(previous);
        return dropped;
    }

    int savedConvert = 0;
};

TEST_F(EditorDragDropTest, ABrowserLinkBecomesAFavoriteOrAnAliasAtTheDropPlace)
{
    QMimeData link;
    link.setData("text/x-moz-url", MozUrl("http://example.com/new", "New page"));
    link.setData("text/plain", "http://example.com/new");
    // The drop place is A before a2, so the new favorite lands between a1 and a2.
    list.dropLocation = CObjectSelection(A, a2);
    ASSERT_TRUE(DropOn(list, link, DROPEFFECT_COPY));
    EXPECT_EQ(ChildTitles(A), Strings({"a1", "New page", "a2", "a3"}));

    QMimeData known;
    known.setData("text/x-moz-url", MozUrl("http://example.com/u", "u again"));
    known.setData("text/plain", "http://example.com/u");
    list.dropLocation = CObjectSelection(E, nullptr);
    ASSERT_TRUE(DropOn(list, known, DROPEFFECT_COPY));
    ASSERT_EQ(E->GetChildren()->size(), 1u);
    // u's address is already in the document, so E gets an alias whose target is u.
    EXPECT_EQ(E->GetChildren()->front()->GetTarget(), u);
    // Each accepted drop made one history entry.
    EXPECT_EQ(HistoryCount(), 2);
}

TEST_F(EditorDragDropTest, DropsThatGiveNothingOrLandNowhereAreRefused)
{
    QMimeData link;
    link.setData("text/x-moz-url", MozUrl("http://example.com/new", "New page"));
    link.setData("text/plain", "http://example.com/new");
    // The parsed favorite is freed with the parser (the leak checker would
    // see it otherwise).
    for (const CObjectSelection& place : {CObjectSelection(), CObjectSelection(V, nullptr)}) {
        // Both no place at all and the virtual folder V are refused.
        list.dropLocation = place;
        EXPECT_FALSE(DropOn(list, link, DROPEFFECT_COPY)) << NameOf(place.folder);
    }
    QMimeData nothing;
    list.dropLocation = CObjectSelection(E, nullptr);
    // Mime data with no formats yields nothing to drop.
    EXPECT_FALSE(DropOn(list, nothing, DROPEFFECT_COPY));
    EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(EditorDragDropTest, WhatTheDocumentRefusesOfADropIsFreed)
{
    // The list shows A while its drop place names E: the insert is refused
    // after the known address was already turned into an alias.
    QMimeData known;
    known.setData("text/x-moz-url", MozUrl("http://example.com/u", "u again"));
    known.setData("text/plain", "http://example.com/u");
    list.dropLocation = CObjectSelection(E, a1);
    // The drop returns TRUE because the controller took it, but the tree is unchanged, no history
    // entry is made, and one status message is recorded.
    EXPECT_TRUE(DropOn(list, known, DROPEFFECT_COPY)) << "handed to the controller";
    EXPECT_EQ(Shape(root), "root(A(a1,a2,a3),E(),V(),u)");
    EXPECT_EQ(HistoryCount(), 0);
    EXPECT_EQ(status.size(), 1u);
}

TEST_F(EditorDragDropTest, DraggedNodesMoveInsideTheDocument)
{
    SelectInList({a1, a3});
    // With nodes selected in the active list, a drag is allowed.
    ASSERT_TRUE(editor->CanDrag());
    tree.dropLocation = CObjectSelection(E, nullptr);
    ASSERT_TRUE(DragTo(tree, DROPEFFECT_MOVE));
    // The move takes a1 and a3 out of A into E, in their order.
    EXPECT_EQ(Shape(root), "root(A(a2),E(a1,a3),V(),u)");

    SelectInList({});
    // An empty selection leaves nothing to drag.
    EXPECT_FALSE(editor->CanDrag());
}

} // namespace
