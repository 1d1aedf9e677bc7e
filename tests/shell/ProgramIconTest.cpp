// The program's icon where the user meets it: the application (and with it
// every window that has none of its own), the main window, the tray icon
// and the notice of an entry added from outside all show the pictures drawn
// for icon 128, at each size drawn, and never a stand-in of the style.
#include "MainWindowFixture.h"
#include "platform/ipc/WindowEndpoints.h"
#include "shell/InfoDlg.h"
#include "shell/TaskTray.h"

#include <QApplication>
#include <QLabel>

#include <optional>
#include <string>

namespace {

using testshell::CEditingWindow;

QImage Drawn(int size)
{
    return QImage(QStringLiteral(":/quibel/images/icon128-%1.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

QImage At(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ProgramIconTest : public testshell::EditorStartTest
{
protected:
    void TearDown() override
    {
        CQbTaskTray::SetTrayAvailableForTesting(std::nullopt);
        EditorStartTest::TearDown();
    }
};

TEST_F(ProgramIconTest, TheApplicationItsWindowsTheTrayAndTheNoticeShowTheDrawnIcon)
{
    StoreSettings([](CQuibelConfig& config) { config.ShowTaskTray = 2; });
    CQbTaskTray::SetTrayAvailableForTesting(true);
    ASSERT_TRUE(StartEditor(RUNTIME_CLASS(CEditingWindow)));
    CQbTaskTray* tray = MainFrame()->GetTaskTray();
    ASSERT_NE(tray, nullptr);
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const QImage drawn = Drawn(size);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(At(QApplication::windowIcon(), size), drawn);
        EXPECT_EQ(At(MainFrame()->windowIcon(), size), drawn);
        EXPECT_EQ(At(MainFrame()->MDIGetActive()->windowIcon(), size), drawn);
        EXPECT_EQ(At(tray->GetIcon(), size), drawn);
    }

    // The notice of an entry added from outside shows it beside its lines.
    auto* window = dynamic_cast<CEditingWindow*>(MainFrame()->MDIGetActive());
    ASSERT_NE(window, nullptr);
    CDocument* document = window->GetActiveDocument();
    window->FocusTree(dynamic_cast<CQuibelDoc*>(document)->GetRoot());
    std::string data = "TITLE|Added,URL|http://added.example/";
    COPYDATASTRUCT block {COPYDATA_ADDOBJECT, static_cast<DWORD>(data.size() + 1), data.data()};
    MainFrame()->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    CInfoDlg* notice = MainFrame()->GetInfoDlg();
    ASSERT_TRUE(notice->IsVisible());
    QImage shown;
    for (QLabel* label : notice->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            shown = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    EXPECT_EQ(shown, Drawn(32));
    notice->SendMessage(WM_COMMAND, IDCANCEL, 0);
    document->SetModifiedFlag(FALSE);
}

} // namespace
