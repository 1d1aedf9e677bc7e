// The entry the user chose in the list is the one the document window
// shows in its browser pane, also when it was one of several selected rows.
#include "MainWindowFixture.h"
#include "model/ObjectSelection.h"
#include "model/QbURL.h"
#include "platform/ui/ListCtrl.h"
#include "shell/ChildFrame.h"
#include "support/TestEnvironment.h"
#include "ui/HistoryCombo.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"
#include "ui/browser/QbHtmlFrame.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

class ChosenEntryTest : public testshell::DocumentWindowStartTest
{
protected:
    CListCtrl& List() { return m_window->GetListView()->GetListCtrl(); }

    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (int i = List().GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = List().GetNextItem(i, LVNI_SELECTED))
            rows.push_back(i);
        return rows;
    }
};

// Two entries with saved pages: after all rows were selected, a click on
// one of them, or a key that moves to one, leaves it alone selected and the
// pane shows its page.
TEST_F(ChosenEntryTest, ThePaneShowsThePageOfTheEntryChosenAmongSelectedOnes)
{
    const std::string folder = testenv::MakeTempFolder("chosen");
    CQbObjectVector pages;
    for (const char* name : {"pa", "pb"}) {
        testenv::WriteFileBytes(folder + "/" + name + ".html", "<title>saved</title>");
        pages.push_back(new CQbURL(name, ("http://" + std::string(name) + ".example/").c_str()));
    }
    CQbObjectVector inserted = pages;
    CQbObjectVector top {
        new CQbURL("a1", "http://a1.example/"), new CQbURL("a2", "http://a2.example/")};
    m_document->Insert(top, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    m_document->Insert(inserted, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    pages[0]->SetPropertyString("PATH", "pa.html", "");
    pages[1]->SetPropertyString("PATH", "pb.html", "");
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.SaveDirPath = folder.c_str();
    config.ShowHtmlView = 0;
    m_window->SetActiveView(m_window->GetTreeView());
    static_cast<CQbEditable*>(m_window->GetTreeView())->Select(m_document->GetRoot(), TRUE);
    testui::Settle();
    m_window->SetActiveView(m_window->GetListView());
    List().setFocus();
    testui::Settle();

    CHistoryCombo* address = m_window->GetHtmlFrame()->GetUrlBox();
    auto shownPage = [&] {
        CString text;
        address->GetWindowText(text);
        return std::string(text.GetString());
    };
    auto rowOf = [&](CQbObject* node) {
        for (int row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemData(row) == reinterpret_cast<DWORD_PTR>(node))
                return row;
        }
        return -1;
    };
    auto click = [&](CQbObject* node, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        RECT row;
        EXPECT_TRUE(List().GetItemRect(rowOf(node), &row));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, keys,
            List().viewport()->mapFrom(&List(), QPoint(20, (row.top + row.bottom) / 2)));
        testui::Settle();
    };
    const std::string pa = folder + "/pa.html";
    const std::string pb = folder + "/pb.html";

    click(pages[1]);
    ASSERT_EQ(shownPage(), pb);
    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    testui::Settle();
    ASSERT_EQ(List().GetSelectedCount(), List().GetItemCount());
    click(pages[0]);
    EXPECT_EQ(SelectedRows(), std::vector<int> {rowOf(pages[0])});
    EXPECT_EQ(shownPage(), pa);

    // The same with the keyboard: from the last row, focused, to the one
    // above it.
    click(pages[1]);
    ASSERT_EQ(shownPage(), pb);
    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    testui::Settle();
    const int last = List().GetItemCount() - 1;
    ASSERT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), last);
    ASSERT_EQ(rowOf(pages[0]), last - 1);
    QTest::keyClick(&List(), Qt::Key_Up);
    testui::Settle();
    EXPECT_EQ(SelectedRows(), std::vector<int> {last - 1});
    EXPECT_EQ(shownPage(), pa);

    // Ctrl+click takes the shown entry out of the selection: the pane shows
    // the entry left chosen, and hides once none is left.
    click(pages[1], Qt::ControlModifier);
    ASSERT_EQ(SelectedRows(), (std::vector<int> {last - 1, last}));
    ASSERT_EQ(shownPage(), pb);
    click(pages[1], Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), std::vector<int> {last - 1});
    EXPECT_EQ(shownPage(), pa);
    EXPECT_LT(m_window->GetInnerSplitter().GetHiddenRow(), 0);
    click(pages[0], Qt::ControlModifier);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_GE(m_window->GetInnerSplitter().GetHiddenRow(), 0);
}

} // namespace
