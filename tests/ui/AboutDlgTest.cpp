/*
 * Tests the about dialog through CDialogScript. Each test registers an answer callback that runs
 * while DoModal shows the dialog. The callback copies control texts or images into locals captured
 * by reference and returns the button code, which DoModal then returns. The assertions run after
 * DoModal. SetUp registers the resources before every test.
 */
#include "UiFixture.h"

#include "foundation/VersionInfo.h"
#include "platform/process/ShellExecute.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "ui/AboutDlg.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

class AboutDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { testui::RegisterResourcesOnce(); }

    static CString LabelText(CDialog& dialog, int id)
    {
        auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id));
        return label ? FromQString(label->text()) : CString("<none>");
    }
};

TEST_F(AboutDlgTest, ShowsTheVersionTextsOfTheProgramFile)
{
    // The test program is built with the version 1.2.3.45 ("1, 2, 3, 45").
    CDialogScript script;
    CString caption;
    CString description;
    CString version;
    CString copyright;
    script.Answer([&](CDialog& dialog) {
        caption = FromQString(dialog.windowTitle());
        description = LabelText(dialog, IDC_ABOUT_DESCRIPTION);
        version = LabelText(dialog, IDC_ABOUT_VERSION);
        copyright = LabelText(dialog, IDC_ABOUT_COPYRIGHT);
        return IDOK;
    });
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Checks that exactly one dialog, the about box, was shown during DoModal.
    EXPECT_EQ(script.Shown(), std::vector<UINT> {IDD_ABOUTBOX});
    EXPECT_EQ(caption, "Quibelのバージョン情報");
    EXPECT_EQ(description, "Quibel 画面部品テスト");
    EXPECT_EQ(version, "Version 1.2.3 Build 45");
    EXPECT_EQ(copyright, "Copyright (C) Dorvane");
}

TEST_F(AboutDlgTest, ShowsTheProgramsDrawnIcon)
{
    CDialogScript script;
    QImage shown;
    script.Answer([&](CDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // If several labels carry a pixmap, the last one found is the one compared.
            if (!label->pixmap().isNull())
                shown = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        return IDOK;
    });
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const QImage drawn
        = QImage(":/quibel/images/icon128-32.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(shown, drawn);
}

TEST_F(AboutDlgTest, VersionTextFromTheFileVersionForms)
{
    struct Case
    {
        const char* version;
        const char* build;
        const char* text;
    };
    // The cases show that spaces after the dots and before the build are dropped, while empty
    // parts leave empty fields. For example, "7" with no build gives "Version 7 Build ".
    const Case cases[] = {
        {"1.2.3", "45", "Version 1.2.3 Build 45"},
        {"1. 2. 3", " 45", "Version 1.2.3 Build 45"},
        {"7", "", "Version 7 Build "},
        {"", "", "Version  Build "},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FormatAboutVersion(CVersionInfo("d", test.version, test.build, "c")), test.text)
            << test.version;
}

TEST_F(AboutDlgTest, HomePageButtonOpensWhatItsCaptionHolds)
{
    std::vector<ShellOpenRequest> opened;
    // Replaces the main's failing hook so that opens are recorded. The previous hook is restored
    // after DoModal.
    ShellOpenHook previous = SetShellOpenHook([&](const ShellOpenRequest& request) {
        opened.push_back(request);
        return TRUE;
    });
    CDialogScript script;
    CString shownCaption;
    script.Answer([&](CDialog& dialog) {
        auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_ABOUT_HOMEPAGE));
        shownCaption = button ? FromQString(button->text()) : CString();
        // Three clicks: the shown caption, a changed caption, and an empty caption. The empty one
        // must open nothing, which is why exactly two requests are expected.
        button->click();
        button->setText(ToQString("http://other.example/"));
        button->click();
        button->setText(QString());
        button->click();
        return IDOK;
    });
    CAboutDlg dialog;
    dialog.DoModal();
    SetShellOpenHook(previous);
    EXPECT_EQ(shownCaption, CAboutDlg::kHomePage);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].verb, "open");
    EXPECT_EQ(opened[0].target, CAboutDlg::kHomePage);
    EXPECT_EQ(opened[1].target, "http://other.example/");
}

} // namespace
