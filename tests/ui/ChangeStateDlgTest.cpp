// The state change dialog: what it reads back on OK, applied to nodes.
#include "ui/ChangeStateDlg.h"
#include "model/QbURL.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"

#include "UiFixture.h"

#include <QAbstractButton>

#include <functional>

namespace {

void Click(CDialog& dialog, int id)
{
    // Clicking goes through Qt, so the dialog's own handlers for the button run just as for a user
    // click.
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
}

// Runs the dialog with the clicks and answers its options.
ChangeStateOptions RunDialog(const std::function<void(CDialog&)>& clicks, int button = IDOK)
{
    // The callback captures `clicks` and `button` by reference, which is fine because DoModal runs
    // it before RunDialog returns.
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        clicks(dialog);
        return button;
    });
    CChangeStateDlg dialog;
    EXPECT_EQ(dialog.DoModal(), button);
    // The options are read after DoModal returns, whichever button closed the dialog.
    return dialog.GetOptions();
}

TEST(ChangeStateDialog, OkAsOpenedResetsTheResultsAndKeepsTheMethod)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    script.Answer([](CDialog& dialog) {
        auto text = [&](int id) {
            return FromQString(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->text());
        };
        EXPECT_EQ(text(IDC_STATE_RESET_INFORMATION).GetString(), std::string("情報初期化"));
        EXPECT_EQ(text(IDC_STATE_RESET_LOCATION).GetString(), std::string("保存場所初期化"));
        // With the request and judgement groups unchecked at opening, their inner boxes start
        // disabled.
        EXPECT_FALSE(dialog.GetDlgItem(IDC_STATE_REQUEST_ANY)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_STATE_JUDGE_DATE)->isEnabled());
        return IDOK;
    });
    CChangeStateDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Every result field and the MATCH and PATH properties are set to nonzero values, so the
    // checks below show that Apply cleared each one.
    CQbURL node("n", "http://example.com/");
    node.SetState(4);
    node.SetUpdateTime(1000000);
    node.SetCheckCode(404);
    node.SetCheckSize(12);
    node.SetCheckMessage("x");
    node.SetPropertyString("MATCH", "m", "");
    node.SetPropertyString("PATH", "p", "");
    node.SetMethod(9);
    dialog.GetOptions().Apply({&node});
    EXPECT_EQ(node.GetState(), 0);
    EXPECT_EQ(node.GetUpdateTime(), 0);
    EXPECT_EQ(node.GetCheckCode(), 0);
    EXPECT_EQ(node.GetCheckSize(), 0);
    EXPECT_TRUE(node.GetCheckMessage().IsEmpty());
    EXPECT_TRUE(node.GetMatch().IsEmpty());
    EXPECT_TRUE(node.GetPath().IsEmpty());
    // The default options leave the method alone: it stays 9 while everything else is cleared.
    EXPECT_EQ(node.GetMethod(), 9);
    EXPECT_EQ(dialog.GetOptions().scope, 2);
}

TEST(ChangeStateDialog, MethodBitsFromTheGroups)
{
    testui::RegisterResourcesOnce();
    // Each case clicks a group check box on and then toggles boxes inside it. The expected value
    // is the method that Apply leaves when starting from 31.
    const struct
    {
        const char* name;
        std::function<void(CDialog&)> clicks;
        int expected;
    } cases[] = {
        // Date only of the judgement: 31 becomes 7.
        {"date only",
            [](CDialog& d) {
                Click(d, IDC_STATE_CHANGE_JUDGEMENT);
                Click(d, IDC_STATE_JUDGE_SIZE);
            },
            7},
        // Both judgement boxes off: only the request bits stay.
        {"no judgement",
            [](CDialog& d) {
                Click(d, IDC_STATE_CHANGE_JUDGEMENT);
                Click(d, IDC_STATE_JUDGE_SIZE);
                Click(d, IDC_STATE_JUDGE_DATE);
            },
            3},
        // Boxes unchecked while the group is off do not count.
        {"GET only",
            [](CDialog& d) {
                Click(d, IDC_STATE_CHANGE_REQUEST);
                Click(d, IDC_STATE_REQUEST_GET);
            },
            30},
    };
    // Each case runs its own dialog and applies the options to a fresh node, so no case sees
    // another's clicks.
    for (const auto& entry : cases) {
        const ChangeStateOptions options = RunDialog(entry.clicks);
        CQbURL node("n", "http://example.com/");
        node.SetMethod(31);
        options.Apply({&node});
        EXPECT_EQ(node.GetMethod(), entry.expected) << entry.name;
    }
    const ChangeStateOptions scoped
        = RunDialog([](CDialog& d) { Click(d, IDC_STATE_SCOPE_CHILDREN); });
    EXPECT_EQ(scoped.scope, 1);
    // Even when the dialog is cancelled, GetOptions still gives an answer; with the selection
    // scope clicked, it reports 2.
    const ChangeStateOptions cancelled
        = RunDialog([](CDialog& d) { Click(d, IDC_STATE_SCOPE_SELECTION); }, IDCANCEL);
    EXPECT_EQ(cancelled.scope, 2);
}

} // namespace
