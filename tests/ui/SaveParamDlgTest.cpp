// The save parameter dialog: its initial look, the fields it gives back and
// the ranges it refuses.
#include "ui/SaveParamDlg.h"
#include "checker/DownloaderConfig.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"

#include "UiFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <string>

namespace {

// Looks the control up by its resource id and casts it; qobject_cast gives null when that control
// is not a line edit, so callers must pass the id of an edit.
QLineEdit* Edit(CDialog& dialog, int id)
{
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
}

// Check boxes and radio buttons both derive from QAbstractButton, so one cast serves isChecked and
// click for either kind.
QAbstractButton* Button(CDialog& dialog, int id)
{
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

// Reads a label's or an edit's text through CString into a std::string, so the expectations
// compare plain strings. Any other widget, or a null one, gives "(none)", and a wrong id then
// fails the comparison instead of crashing.
std::string Text(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return FromQString(label->text()).GetString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return FromQString(edit->text()).GetString();
    return "(none)";
}

TEST(SaveParamDialog, OpensWithTheDefaultsAndTheRanges)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    script.Answer([](CDialog& dialog) {
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_LEVEL)), "1");
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_THREADS)), "3");
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_WAIT)), "100");
        // The range labels spell out the limits that the dialog refuses beyond: 1 to 3 threads and
        // 100 to 5000 milliseconds.
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_THREADS_RANGE)), "個(1～3)");
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_WAIT_RANGE)), "ミリ秒(100～5000)");
        EXPECT_TRUE(Button(dialog, IDC_SAVE_CONVERT_RELATIVE)->isChecked());
        EXPECT_FALSE(Button(dialog, IDC_SAVE_OFFSITE)->isChecked());
        // The edits take digits only.
        Edit(dialog, IDC_SAVE_LEVEL)->clear();
        // The field is cleared first, so only the typed keys count. Of 'a', '-' and '2', only the
        // digit is taken, which leaves "2".
        QTest::keyClicks(Edit(dialog, IDC_SAVE_LEVEL), "a-2");
        EXPECT_EQ(Text(dialog.GetDlgItem(IDC_SAVE_LEVEL)), "2");
        return IDCANCEL;
    });
    CSaveParamDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel gives nothing back.
    EXPECT_EQ(dialog.level, 1);
}

TEST(SaveParamDialog, ConversionRadioFollowsTheField)
{
    testui::RegisterResourcesOnce();
    // Each value of linkConversion is paired with the radio that must open checked. The value 7,
    // outside 0 to 2, opens with the "none" radio.
    const std::pair<std::int32_t, int> cases[] = {
        {0, IDC_SAVE_CONVERT_NONE},
        {1, IDC_SAVE_CONVERT_ABSOLUTE},
        {2, IDC_SAVE_CONVERT_RELATIVE},
        {7, IDC_SAVE_CONVERT_NONE},
    };
    for (const auto& [conversion, radio] : cases) {
        CDialogScript script;
        // The init-capture copies radio into the lambda, while conversion is only read for the
        // failure message.
        script.Answer([&, radio = radio](CDialog& dialog) {
            EXPECT_TRUE(Button(dialog, radio)->isChecked()) << conversion;
            return IDOK;
        });
        CSaveParamDlg dialog;
        dialog.linkConversion = conversion;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // OK writes the checked radio back, so 0, 1 and 2 come back unchanged and 7 comes back as
        // 0.
        EXPECT_EQ(dialog.linkConversion, conversion == 7 ? 0 : conversion);
    }
}

TEST(SaveParamDialog, OkGivesBackEveryField)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    script.Answer([](CDialog& dialog) {
        // The values sit on the edges of their ranges (level 0, 1 thread, 5000 ms) and all are
        // accepted.
        Edit(dialog, IDC_SAVE_LEVEL)->setText("0");
        Button(dialog, IDC_SAVE_OFFSITE)->click();
        Button(dialog, IDC_SAVE_CONVERT_ABSOLUTE)->click();
        Edit(dialog, IDC_SAVE_THREADS)->setText("1");
        Edit(dialog, IDC_SAVE_WAIT)->setText("5000");
        return IDOK;
    });
    CSaveParamDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.level, 0);
    EXPECT_TRUE(dialog.followOffsite);
    EXPECT_EQ(dialog.linkConversion, 1);
    EXPECT_EQ(dialog.threadCount, 1);
    EXPECT_EQ(dialog.wait, 5000);
    // The run takes them as they are.
    const std::unique_ptr<CDownloaderConfig> config = dialog.CreateRunConfig();
    EXPECT_EQ(config->GetLevel(), 0);
    EXPECT_TRUE(config->IsFollowOffsiteLinks());
    EXPECT_EQ(config->linkConversion, 1);
    EXPECT_EQ(config->threadCount, 1);
    // pause is atomic, so it is read with load.
    EXPECT_EQ(config->pause.load(), 5000u);
}

// Describes one pair of typed counts and the expected outcome. focused is the control that must
// hold the focus after a refusal.
struct RangeCase
{
    const char* threads;
    const char* wait;
    // The refusal, or null when OK is taken.
    const char* refusal;
    int focused;
};

TEST(SaveParamDialog, RefusesCountsOutsideTheirRanges)
{
    testui::RegisterResourcesOnce();
    // 4 and 0 threads lie just outside 1 to 3, and an empty field is refused the same way. 99 and
    // 5001 lie just outside 100 to 5000. The last two rows are accepted, one of them at both upper
    // edges.
    const RangeCase cases[] = {
        {"4", "100", "1～3の数を指定してください", IDC_SAVE_THREADS},
        {"0", "100", "1～3の数を指定してください", IDC_SAVE_THREADS},
        {"", "100", "1～3の数を指定してください", IDC_SAVE_THREADS},
        {"3", "99", "100～5000の数を指定してください", IDC_SAVE_WAIT},
        {"3", "5001", "100～5000の数を指定してください", IDC_SAVE_WAIT},
        {"2", "100", nullptr, 0},
        {"3", "5000", nullptr, 0},
    };
    for (const RangeCase& range : cases) {
        SCOPED_TRACE(std::string(range.threads) + " " + range.wait);
        // Records the message boxes that the dialog asks for, so the refusal text can be checked
        // without a real box.
        CMessageBoxScript boxes;
        CDialogScript script;
        // The first answer fills every field and presses OK. A refusal keeps the dialog open, and
        // that is when the second answer is used.
        script.Answer([&](CDialog& dialog) {
            Edit(dialog, IDC_SAVE_LEVEL)->setText("5");
            Button(dialog, IDC_SAVE_CONVERT_NONE)->click();
            Edit(dialog, IDC_SAVE_THREADS)->setText(range.threads);
            Edit(dialog, IDC_SAVE_WAIT)->setText(range.wait);
            return IDOK;
        });
        // Asked again only while a refused dialog stays open.
        script.Answer([&](CDialog& dialog) {
            // A refused OK moves the focus to the edit whose value was out of range.
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(range.focused));
            return IDCANCEL;
        });
        CSaveParamDlg dialog;
        const INT_PTR result = dialog.DoModal();
        // When OK is taken, no box appears, the second answer is never used, and the typed thread
        // count is stored.
        if (!range.refusal) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_EQ(dialog.threadCount, std::atoi(range.threads));
            continue;
        }
        // The second answer cancelled the still-open dialog, and the refusal was shown exactly
        // once.
        EXPECT_EQ(result, IDCANCEL);
        const std::vector<MessageBoxRequest> shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, CString(range.refusal));
        // The counts stay as they were; the other fields were taken first.
        EXPECT_EQ(dialog.threadCount, 3);
        // The level 5 and the "none" conversion (0) typed into the dialog were stored before the
        // refused count stopped OK. The wait keeps its opening 100.
        EXPECT_EQ(dialog.wait, 100);
        EXPECT_EQ(dialog.level, 5);
        EXPECT_EQ(dialog.linkConversion, 0);
    }
}

} // namespace
