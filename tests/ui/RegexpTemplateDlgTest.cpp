// The template chooser: the templates of the program's template file in
// rows, the one chosen row's pattern and format handed back, and an empty
// list without a file.
#include "ui/RegexpTemplateDlg.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "platform/ui/ListCtrl.h"
#include "support/DialogScript.h"
#include "support/ScopedConfFile.h"

#include "UiFixture.h"

#include <unistd.h>

#include <string>

namespace {

std::string Str(const CString& text)
{
    return text.GetString();
}

// Title, sample, the sample's time, pattern and format.
const char* const kTemplateFile
    = "年月日時分\t2002-8-9 "
      "12:31\t1028863860\t(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)\\D+(\\d+)[-:./]"
      "(\\d+)\t$1/$2/$3 $4:$5:00\r\n"
      "年月日\t2002.8.9\t1028818800\t(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)\t$1/$2/$3 00:00:00\r\n"
      "年月日(日本語)\t2001年8月1日\t996591600\t(\\d\\d\\d\\d)年(\\d+)月(\\d+)日\t$1/$2/$3 "
      "00:00:00\r\n";

TEST(RegexpTemplateDialog, ListsTheFilesTemplatesAndHandsBackTheChosenOne)
{
    testui::RegisterResourcesOnce();
    // The template file beside the test program, for this test only.
    const std::string conf = GetConfFolderPath().GetString();
    const std::string file = GetRegexpTemplateFilePath().GetString();
    ASSERT_FALSE(FileExists(file.c_str()));
    const CScopedConfFile written(conf, file, kTemplateFile);
    const RegexpTemplateList templates = LoadRegexpTemplates(file.c_str());
    ASSERT_EQ(templates.size(), 3u);

    CDialogScript script;
    script.Answer([&](CDialog& dialog) {
        CListCtrl* list = static_cast<CRegexpTemplateDlg&>(dialog).GetList();
        EXPECT_EQ(list, dialog.GetDlgItem(IDC_TEMPLATE_LIST));
        EXPECT_EQ(list->GetColumnCount(), 4);
        EXPECT_EQ(list->GetItemCount(), 3);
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
    CRegexpTemplateDlg cancelled;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPattern().IsEmpty());
    EXPECT_TRUE(cancelled.GetFormat().IsEmpty());
    EXPECT_EQ(cancelled.GetChosenTemplate().sampleTime, -1);

    // OK without a selected row does nothing: the dialog is asked again.
    script.Press(IDOK);
    script.Answer([&](CDialog& dialog) {
        CListCtrl* list = static_cast<CRegexpTemplateDlg&>(dialog).GetList();
        EXPECT_EQ(list->GetSelectedCount(), 0);
        // The row's data, not its place, names the template.
        list->SetItemData(0, 2);
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return IDOK;
    });
    CRegexpTemplateDlg chosen;
    ASSERT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(Str(chosen.GetPattern()), Str(templates[2].pattern));
    EXPECT_EQ(Str(chosen.GetFormat()), Str(templates[2].format));
    EXPECT_EQ(Str(chosen.GetChosenTemplate().title), "年月日(日本語)");

    // Without a file the list is empty and OK chooses nothing.
    unlink(file.c_str());
    script.Answer([](CDialog& dialog) {
        EXPECT_EQ(static_cast<CRegexpTemplateDlg&>(dialog).GetList()->GetItemCount(), 0);
        return IDOK;
    });
    CRegexpTemplateDlg empty;
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

} // namespace
