// The check result dialog: its counts and times, the updated entries newest
// first, and the size and column widths it keeps for the next one.
#include "ui/CheckResultDlg.h"
#include "document/QuibelDoc.h"
#include "foundation/QuibelConfig.h"
#include "model/QbURL.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "ui/QbFlatList.h"

#include "FakeEditor.h"
#include "UiFixture.h"

#include <QHeaderView>
#include <QLabel>

#include <string>

namespace {

// 2024-01-01 10:00:00 in Japan.
constexpr std::int32_t kTen = 1704070800;

// A missing control reads as "(none)", apart from a label that is empty.
std::string Label(CDialog& dialog, int id)
{
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id));
    return label ? FromQString(label->text()).GetString() : std::string("(none)");
}

TEST(CheckResultDialog, RunTimesText)
{
    EXPECT_EQ(
        std::string(FormatRunTimes(kTen, kTen + 65).GetString()), "[ 10:00:00～10:01:05  計65秒 ]");
    // A start and an end of 0 show no clock times and a total of 0 seconds.
    EXPECT_EQ(std::string(FormatRunTimes(0, 0).GetString()), "[ ～  計0秒 ]");
}

class CheckResultDialogTest : public ::testing::Test
{
protected:
    // Three nodes a, b and c are inserted into a new document and make up a full run: all of them
    // are targets and all of them finished.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        // The config is copied whole so TearDown can restore the size and widths the dialogs
        // store.
        saved = CQuibelConfig::Instance();
        ASSERT_TRUE(doc.OnNewDocument());
        for (const char* title : {"a", "b", "c"}) {
            auto* node = new CQbURL(title, CString("http://example.com/") + title);
            doc.GetRoot()->InsertChild(node, nullptr);
            nodes.push_back(node);
        }
        doc.InsertObjects(nodes);
        // a updated at 10:00, b not updated, c updated at 11:00.
        nodes[0]->SetState(1);
        nodes[0]->SetUpdateTime(kTen);
        nodes[2]->SetState(1);
        nodes[2]->SetUpdateTime(kTen + 3600);
        statistics.targets = nodes;
        statistics.start = kTen;
        statistics.end = kTen + 65;
        for (CQbObject* node : nodes)
            statistics.finishedChecks.emplace_back(node, CCheckResult());
    }
    void TearDown() override { CQuibelConfig::Instance() = saved; }

    CQuibelConfig saved;
    CQuibelDoc doc;
    CFakeEditor editor {&doc};
    CQbObjectVector nodes;
    CCheckStatistics statistics;
};

TEST_F(CheckResultDialogTest, CountsTimesAndNewestFirst)
{
    // The user stopped the run after two checks.
    statistics.finishedChecks.resize(2);
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        EXPECT_EQ(Label(dialog, IDC_RESULT_TARGETS), "3 個");
        EXPECT_EQ(Label(dialog, IDC_RESULT_FINISHED), "2 個");
        EXPECT_EQ(Label(dialog, IDC_RESULT_UPDATED), "1 個");
        EXPECT_EQ(Label(dialog, IDC_RESULT_TIMES), "[ 10:00:00～10:01:05  計65秒 ]");
        auto& result = static_cast<CCheckResultDlg&>(dialog);
        // The list holds the updated entries only, so b never appears.
        EXPECT_EQ(result.GetList()->GetObjects(), (CQbObjectVector {nodes[0]}));
        return IDOK;
    });
    CCheckResultDlg dialog(statistics, &editor, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);

    script.Answer([&](CDialog& dialog) {
        auto& result = static_cast<CCheckResultDlg&>(dialog);
        EXPECT_EQ(Label(dialog, IDC_RESULT_UPDATED), "2 個");
        // With all three finished, c at 11:00 comes before a at 10:00.
        EXPECT_EQ(result.GetList()->GetObjects(), (CQbObjectVector {nodes[2], nodes[0]}));
        // The columns: 更新日時, 場所, タイトル, URL, コメント.
        EXPECT_EQ(result.GetList()->GetColumnLayout().GetColumnIDs(), (IntVector {5, 15, 0, 1, 2}));
        // A row deleted through the document leaves the list.
        doc.Remove({nodes[2]});
        EXPECT_EQ(result.GetList()->GetObjects(), (CQbObjectVector {nodes[0]}));
        return IDOK;
    });
    // The first test cut the list to two, so the full run's finished checks are rebuilt for the
    // second dialog.
    CCheckStatistics all = statistics;
    all.finishedChecks.clear();
    for (CQbObject* node : nodes)
        all.finishedChecks.emplace_back(node, CCheckResult());
    CCheckResultDlg second(all, &editor, nullptr);
    second.DoModal();
}

TEST_F(CheckResultDialogTest, ColumnsWithoutAStoredWidthShareTheListsWidth)
{
    CQuibelConfig::Instance().ResultWindow = CRect(0, 0, 700, 400);
    CQuibelConfig::Instance().ResultList.clear();
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        auto& result = static_cast<CCheckResultDlg&>(dialog);
        CQbFlatList* list = result.GetList();
        dialog.show();
        testui::Settle();
        // With no stored widths, each of the five columns gets a fifth of the viewport's width,
        // rounded down.
        const int share = list->viewport()->width() / 5;
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(list->GetColumnWidth(column), share) << column;
        return IDOK;
    });
    CCheckResultDlg dialog(statistics, &editor, nullptr);
    dialog.DoModal();
}

TEST_F(CheckResultDialogTest, SizeAndWidthsComeBackInTheNextDialog)
{
    CQuibelConfig::Instance().ResultWindow = CRect();
    CQuibelConfig::Instance().ResultList.clear();
    // The search list's widths are cleared too, so that the run can be shown to store only the
    // result list's widths.
    CQuibelConfig::Instance().SearchList.clear();
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        dialog.resize(640, 480);
        auto& result = static_cast<CCheckResultDlg&>(dialog);
        // The user widens the location column.
        const int location = result.GetList()->GetCurrentLayout().GetSubItemOfID(15);
        result.GetList()->header()->resizeSection(location, 210);
        return IDOK;
    });
    {
        CCheckResultDlg dialog(statistics, &editor, nullptr);
        dialog.DoModal();
    }
    EXPECT_EQ(CQuibelConfig::Instance().ResultWindow.Width(), 640);
    EXPECT_EQ(CQuibelConfig::Instance().ResultWindow.Height(), 480);
    EXPECT_EQ(CQuibelConfig::Instance().GetResultListWidth(15), 210);
    // -1 means no stored width, so the result list's widths are kept apart from the search list's.
    EXPECT_EQ(CQuibelConfig::Instance().GetSearchListWidth(15), -1);
    script.Answer([&](CDialog& dialog) {
        EXPECT_EQ(dialog.width(), 640);
        EXPECT_EQ(dialog.height(), 480);
        auto& result = static_cast<CCheckResultDlg&>(dialog);
        EXPECT_EQ(result.GetList()->GetColumnWidth(
                      result.GetList()->GetCurrentLayout().GetSubItemOfID(15)),
            210);
        return IDOK;
    });
    CCheckResultDlg next(statistics, &editor, nullptr);
    next.DoModal();
    // Once closed, the list is no longer the document's listener.
    doc.Remove({nodes[0]});
}

TEST_F(CheckResultDialogTest, AShownDialogOpensAgainWithTheSizeItWasClosedWith)
{
    CQuibelConfig::Instance().ResultWindow = CRect();
    CDialogScript script;
    QSize closed;
    // The window manager's frame around a shown window must not make the
    // next one larger, however often it opens.
    for (int opening = 0; opening < 3; ++opening) {
        script.Answer([&](CDialog& dialog) {
            dialog.show();
            testui::Settle();
            // Only the first opening is resized; every later one must come back at the size the
            // first was closed with.
            if (opening == 0) {
                dialog.resize(600, 420);
                testui::Settle();
                closed = dialog.size();
            }
            EXPECT_EQ(dialog.size(), closed) << opening;
            return IDOK;
        });
        CCheckResultDlg dialog(statistics, &editor, nullptr);
        dialog.DoModal();
    }
}

TEST_F(CheckResultDialogTest, AtItsFirstSizeTheListShowsTenRows)
{
    CCheckStatistics many = statistics;
    // Twelve more finished checks, enough entries to fill ten rows.
    for (int i = 0; i < 12; ++i)
        many.finishedChecks.emplace_back(nodes[0], CCheckResult());
    // Tried both with a fresh config's default size and with an empty rectangle.
    for (const CRect& start : {CQuibelConfig().ResultWindow, CRect()}) {
        CQuibelConfig::Instance().ResultWindow = start;
        CDialogScript script;
        script.Answer([&](CDialog& dialog) {
            CQbFlatList* list = static_cast<CCheckResultDlg&>(dialog).GetList();
            dialog.show();
            testui::Settle();
            // The viewport must hold at least ten rows of the first row's height.
            EXPECT_GE(list->viewport()->height(), 10 * list->sizeHintForRow(0))
                << list->viewport()->height() << " for rows of " << list->sizeHintForRow(0);
            return IDOK;
        });
        CCheckResultDlg dialog(many, &editor, nullptr);
        dialog.DoModal();
    }
}

} // namespace
