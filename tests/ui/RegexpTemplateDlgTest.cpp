// The template chooser: the templates of the program's template file in
// rows, and the one chosen row's pattern and format handed back.
#include "ui/RegexpTemplateDlg.h"
#include "foundation/AppPaths.h"
#include "platform/ui/ListCtrl.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"

#include "UiFixture.h"

#include <string>

namespace {

std::string Str(const CString& text)
{
    return text.GetString();
}

class RegexpTemplateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        templates = LoadRegexpTemplates(GetRegexpTemplateFilePath());
        // The program's own file lies beside the test program.
        ASSERT_GE(templates.size(), 3u);
    }

    RegexpTemplateList templates;
};

TEST_F(RegexpTemplateDialogTest, ListsEveryTemplateInFileOrder)
{
    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        CListCtrl* list = static_cast<CRegexpTemplateDlg&>(dialog).GetList();
        ASSERT_EQ(list, dialog.GetDlgItem(IDC_TEMPLATE_LIST));
        EXPECT_EQ(list->GetColumnCount(), 4);
        ASSERT_EQ(list->GetItemCount(), static_cast<int>(templates.size()));
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const RegexpTemplate& expected = templates[static_cast<std::size_t>(row)];
            EXPECT_EQ(list->GetItemData(row), static_cast<DWORD_PTR>(row));
            EXPECT_EQ(Str(list->GetItemText(row, 0)), Str(expected.title));
            EXPECT_EQ(Str(list->GetItemText(row, 1)), Str(expected.sample));
            EXPECT_EQ(Str(list->GetItemText(row, 2)), Str(expected.pattern));
            EXPECT_EQ(Str(list->GetItemText(row, 3)), Str(expected.format));
        }
        return IDCANCEL;
    });
    CRegexpTemplateDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.GetPattern().IsEmpty());
    EXPECT_TRUE(dialog.GetFormat().IsEmpty());
    EXPECT_EQ(dialog.GetChosenTemplate().sampleTime, -1);
}

TEST_F(RegexpTemplateDialogTest, OkTakesTheTemplateOfTheSelectedRowsData)
{
    CDialogScript script;
    // Without a selected row OK does nothing.
    script.Press(IDOK);
    script.Answer([&](CDialog& dialog) {
        CListCtrl* list = static_cast<CRegexpTemplateDlg&>(dialog).GetList();
        EXPECT_EQ(list->GetSelectedCount(), 0);
        // The row's data, not its place, names the template.
        list->SetItemData(1, 2);
        list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return IDOK;
    });
    CRegexpTemplateDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(Str(dialog.GetPattern()), Str(templates[2].pattern));
    EXPECT_EQ(Str(dialog.GetFormat()), Str(templates[2].format));
    EXPECT_EQ(Str(dialog.GetChosenTemplate().title), Str(templates[2].title));
}

} // namespace
