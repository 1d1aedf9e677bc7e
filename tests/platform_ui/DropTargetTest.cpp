// The drop target on a view: Qt's drag events reach the view's handlers with
// OLE's key state, a drag that rests is asked again, the drop is a last
// drag-over followed by the drop itself; and the tree view, whose control's
// client area takes the drags and whose control's notifications are the
// view's.
#include "platform/afx/OleDropTarget.h"
#include "platform/afx/TreeView.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "support/EventPump.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CRecordingView : public CView
{
public:
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override
    {
        Record("enter", data, keyState, point);
        return answer;
    }
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override
    {
        Record("over", data, keyState, point);
        return answer;
    }
    void OnDragLeave() override { calls.push_back("leave"); }
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) override
    {
        Record("drop " + std::to_string(effect), data, 0, point);
        return dropped;
    }

    void Record(const std::string& what, COleDataObject* data, DWORD keyState, POINT point)
    {
        calls.push_back(what + " " + std::to_string(point.x) + "," + std::to_string(point.y) + " "
            + std::to_string(keyState) + (data && data->IsDataAvailable(CF_TEXT) ? " text" : ""));
    }

    std::vector<std::string> calls;
    DROPEFFECT answer = DROPEFFECT_NONE;
    BOOL dropped = TRUE;
};

class DropTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(100, 100);
        data.setText(QStringLiteral("http://example.com/"));
        ASSERT_TRUE(target.Register(&view));
    }

    // Sends the event to the view and answers whether it was accepted.
    template <typename Event> bool Send(Event&& event)
    {
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }

    QDragMoveEvent Move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return QDragMoveEvent(
            at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    }

    CRecordingView view;
    QMimeData data;
    COleDropTarget target;
};

TEST_F(DropTargetTest, DragsReachTheViewAndARestingDragIsAskedAgain)
{
    EXPECT_TRUE(view.acceptDrops());
    EXPECT_FALSE(target.Register(&view));
    // Enter is accepted whatever the view answers, so that the moves come.
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
        Qt::ControlModifier);
    EXPECT_TRUE(Send(enter));
    const std::string ctrlLeft = std::to_string(MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(view.calls, (std::vector<std::string> {"enter 10,20 " + ctrlLeft + " text"}));

    view.answer = DROPEFFECT_MOVE;
    QDragMoveEvent move = Move(QPoint(15, 25), Qt::ShiftModifier);
    EXPECT_TRUE(Send(move));
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    const std::string asked = "over 15,25 " + std::to_string(MK_LBUTTON | MK_SHIFT) + " text";
    EXPECT_EQ(view.calls.back(), asked);

    // Resting where it is, the drag is asked again at the same place.
    const std::size_t before = view.calls.size();
    ASSERT_TRUE(testenv::PumpUntil([&] { return view.calls.size() >= before + 2; }));
    for (std::size_t i = before; i < view.calls.size(); ++i)
        EXPECT_EQ(view.calls[i], asked);

    view.answer = DROPEFFECT_NONE;
    EXPECT_FALSE(Send(Move(QPoint(16, 25))));
    view.calls.clear();
    QDragLeaveEvent leave;
    Send(leave);
    EXPECT_EQ(view.calls, (std::vector<std::string> {"leave"}));
}

TEST_F(DropTargetTest, ADropIsALastDragOverThenTheDrop)
{
    struct Case
    {
        DROPEFFECT answer;
        BOOL dropped;
        bool accepted;
        std::vector<std::string> tail;
    };
    const std::string left = std::to_string(MK_LBUTTON);
    const Case cases[] = {
        {DROPEFFECT_COPY, TRUE, true, {"over 30,40 " + left + " text", "drop 1 30,40 0 text"}},
        {DROPEFFECT_MOVE, FALSE, false, {"over 30,40 " + left + " text", "drop 2 30,40 0 text"}},
        // Refused at the last moment: the drag leaves instead.
        {DROPEFFECT_NONE, TRUE, false, {"over 30,40 " + left + " text", "leave"}},
    };
    for (const Case& test : cases) {
        QDragEnterEvent enter(
            QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        Send(enter);
        view.calls.clear();
        view.answer = test.answer;
        view.dropped = test.dropped;
        QDropEvent drop(QPointF(30, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
            Qt::NoModifier);
        EXPECT_EQ(Send(drop), test.accepted) << test.answer;
        EXPECT_EQ(view.calls, test.tail) << test.answer;
    }
    target.Revoke();
    EXPECT_FALSE(view.acceptDrops());
}

class CRecordingTreeView : public CTreeView
{
public:
    std::vector<HTREEITEM> selected;

protected:
    void OnSelChanged(const NMTREEVIEW& change) override
    {
        selected.push_back(change.itemNew.hItem);
    }
};

TEST(TreeViewTest, TheControlFillsTheViewAndItsNotificationsAreTheViews)
{
    QWidget parent;
    auto* view = new CRecordingTreeView;
    ASSERT_TRUE(view->Create(&parent, 59648, nullptr));
    CTreeCtrl& tree = view->GetTreeCtrl();
    EXPECT_NE(tree.GetSafeHwnd(), nullptr);
    EXPECT_EQ(view->GetDropWidget(), tree.viewport());
    EXPECT_EQ(view->focusProxy(), &tree);
    const HTREEITEM item = tree.InsertItem("item");
    ASSERT_TRUE(tree.SelectItem(item));
    EXPECT_EQ(view->selected, (std::vector<HTREEITEM> {item}));
    view->resize(200, 150);
    parent.show();
    ASSERT_TRUE(testenv::PumpUntil([&] { return tree.isVisible(); }));
    EXPECT_EQ(tree.size(), view->size());
    // The view goes first; the control must not tell a view that is gone.
    delete view;
}

} // namespace
