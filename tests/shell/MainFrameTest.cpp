// The editor's main window: the running-editor answer, the automation
// server's WM_COPYDATA request, the values it stores on close (and keeps
// when the close is cancelled), the layout it takes from the settings, its
// log bar and its hot-key identifiers.
#include "shell/MainFrame.h"

#include "MainWindowFixture.h"
#include "document/EditingFunctions.h"
#include "document/QbCommandManager.h"
#include "foundation/ToolBarCatalogue.h"
#include "foundation/WindowUtils.h"
#include "model/QbVirtualFolder.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/settings/AppProfile.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "shell/QuibelApp.h"
#include "shell/link/QuibelFinder.h"
#include "support/TestEnvironment.h"
#include "ui/LogEdit.h"

#include <QScreen>
#include <QTimer>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using testshell::CEditingWindow;

// The main window, recording the captures it asks itself for.
class CRecordingMainFrame : public CMainFrame
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CAPTUREPAGEAT)
            captures.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return CMainFrame::WindowProc(message, wParam, lParam);
    }

    std::vector<std::pair<int, int>> captures;
};

class MainFrameTest : public testshell::MainWindowTest<CRecordingMainFrame>
{
protected:
    // Closes the maximised window, which stores the maximised state and
    // the normal rectangle given, and ends it.
    void ExpectClosingStoresMaximisedWith(const QRect& normal)
    {
        m_frame->SendMessage(WM_CLOSE);
        const CQuibelConfig& config = CQuibelConfig::Instance();
        EXPECT_EQ(config.MainWindowState, 1);
        EXPECT_EQ(config.MainWindow,
            CRect(normal.left(), normal.top(), normal.left() + normal.width(),
                normal.top() + normal.height()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(m_frame);
    }

    // A new document in a new window, its tree on the root.
    CQuibelDoc* NewDocument()
    {
        ExecuteCommand(m_frame, ID_FILE_NEW);
        CEditingWindow* window = ActiveWindow();
        if (!window)
            return nullptr;
        auto* document = dynamic_cast<CQuibelDoc*>(window->GetActiveDocument());
        window->FocusTree(document->GetRoot());
        return document;
    }

    CEditingWindow* ActiveWindow() const
    {
        return dynamic_cast<CEditingWindow*>(m_frame->MDIGetActive());
    }

    LRESULT SendRequest(ULONG_PTR kind, const std::string& text, DWORD bytes)
    {
        std::string data = text;
        COPYDATASTRUCT block {kind, bytes, data.data()};
        return m_frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    }
    // The text with its zero byte, which the sender counts.
    LRESULT SendRequest(ULONG_PTR kind, const std::string& text)
    {
        return SendRequest(kind, text, static_cast<DWORD>(text.size() + 1));
    }
};

TEST_F(MainFrameTest, AnswersTheRunningEditorTestAsAnEditor)
{
    EXPECT_TRUE(IsEditorWindow(m_frame->GetSafeHwnd()));
    EXPECT_EQ(CQuibelFinder().FindRunningEditor(), m_frame->GetSafeHwnd());
    // The status bar starts with the idle prompt.
    EXPECT_TRUE(testenv::PumpUntil(
        [&] { return m_frame->GetStatusBar()->GetPaneText(0) == CString("レディ"); }));
}

struct CopyDataCase
{
    ULONG_PTR kind;
    const char* text;
    // The entry added at the top of the root; null for none.
    const char* addedTitle;
    const char* addedUrl;
    // The capture asked for; x -1 for none.
    int captureX;
    int captureY;
    // A page-save run of the added entry starts.
    bool saveRun;
};

TEST_F(MainFrameTest, TheAutomationRequestAddsOrCapturesByItsKindAndOption)
{
    // Nothing listens on the port: a save run ends at once.
    const CopyDataCase cases[] = {
        {1, "TITLE|Page,URL|http://a.example/", "Page", "http://a.example/", -1, 0, false},
        {1, "URL|http://a.example/", "", "http://a.example/", -1, 0, false},
        {1, "TITLE|Page,URL|http://a.example/,OPTION|1\\,2", "Page", "http://a.example/", -1, 0,
            false},
        // Add and save by downloading: the entry comes first.
        {2, "TITLE|Saved,URL|http://127.0.0.1:9/", "Saved", "http://127.0.0.1:9/", -1, 0, true},
        // A point: the capture takes title and address itself.
        {2, "TITLE|T,URL|http://c.example/,OPTION|100\\,200", nullptr, nullptr, 100, 200, false},
        {2, "OPTION| 7 \\,\t-8 ", nullptr, nullptr, 7, -8, false},
        {2, "TITLE|T,URL|http://c.example/,OPTION|100", nullptr, nullptr, -1, 0, false},
        {2, "TITLE|T,URL|http://c.example/,OPTION|1\\,2\\,3", nullptr, nullptr, -1, 0, false},
        {3, "TITLE|T,URL|http://d.example/", nullptr, nullptr, -1, 0, false},
        {0, "TITLE|T,URL|http://d.example/", nullptr, nullptr, -1, 0, false},
    };
    CQuibelConfig::Instance().SaveDirPath = (testenv::MakeTempFolder("saved") + "/").c_str();
    for (const CopyDataCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        CQuibelDoc* document = NewDocument();
        ASSERT_NE(document, nullptr);
        CQbObject* root = document->GetRoot();
        m_frame->captures.clear();
        EXPECT_EQ(SendRequest(c.kind, c.text), 0);
        ASSERT_TRUE(testenv::PumpPosted());
        if (c.addedTitle) {
            ASSERT_EQ(root->GetChildren()->size(), 1u);
            CQbObject* added = root->GetChildren()->front();
            EXPECT_EQ(added->GetType(), OBJECT_TYPE_URL);
            EXPECT_EQ(added->GetTitle(), CString(c.addedTitle));
            EXPECT_EQ(added->GetURL(), CString(c.addedUrl));
            EXPECT_GT(added->GetAddTime(), 0);
            // An undoable insert that marks the document.
            EXPECT_TRUE(document->IsModified());
            EXPECT_TRUE(document->GetCommandManager()->CanUndo());
        } else {
            EXPECT_TRUE(root->GetChildren()->empty());
            EXPECT_FALSE(document->IsModified());
        }
        CQbEditor* editor = ActiveWindow()->GetEditor();
        EXPECT_EQ(editor->IsBusy() == TRUE, c.saveRun);
        EXPECT_TRUE(testenv::PumpUntil([&] { return !editor->IsBusy(); }, 30000));
        if (c.captureX == -1) {
            EXPECT_TRUE(m_frame->captures.empty());
        } else {
            ASSERT_EQ(m_frame->captures.size(), 1u);
            EXPECT_EQ(m_frame->captures[0], std::make_pair(c.captureX, c.captureY));
        }
        document->SetModifiedFlag(FALSE);
        ExecuteCommand(m_frame, ID_FILE_CLOSE);
    }
}

TEST_F(MainFrameTest, ACapturedPageIsSavedAsItWasCopied)
{
    const std::string folder = testenv::MakeTempFolder("saved") + "/";
    CQuibelConfig::Instance().SaveDirPath = folder.c_str();
    CQuibelDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    m_frame->AddUrlToCurrentFolder(
        "Captured", "http://127.0.0.1:9/page.html", 2, "<html><body>copied</body></html>");
    CQbEditor* editor = ActiveWindow()->GetEditor();
    EXPECT_TRUE(editor->IsBusy());
    ASSERT_TRUE(testenv::PumpUntil([&] { return !editor->IsBusy(); }, 30000));
    ASSERT_EQ(document->GetRoot()->GetChildren()->size(), 1u);
    CQbObject* added = document->GetRoot()->GetChildren()->front();
    const CString saved = ResolveObjectPath(added);
    ASSERT_FALSE(saved.IsEmpty());
    EXPECT_EQ(testenv::ReadFileBytes(saved.GetString()), "<html><body>copied</body></html>");
    document->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameTest, TheRequestIsReadToItsStatedLengthAndFirstZero)
{
    CQuibelDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    // No zero byte: exactly the stated bytes.
    SendRequest(1, "TITLE|Cut short,URL|http://e.example/", 12);
    ASSERT_EQ(document->GetRoot()->GetChildren()->size(), 1u);
    EXPECT_EQ(document->GetRoot()->GetChildren()->front()->GetTitle(), CString("Cut sh"));
    EXPECT_TRUE(document->GetRoot()->GetChildren()->front()->GetURL().IsEmpty());
    // A zero inside: the text ends there.
    SendRequest(1, std::string("TITLE|Zero", 10) + std::string(1, '\0') + "URL|http://f/", 24);
    ASSERT_EQ(document->GetRoot()->GetChildren()->size(), 2u);
    EXPECT_EQ(document->GetRoot()->GetChildren()->front()->GetTitle(), CString("Zero"));
    // An empty block adds an empty entry, as a request without keys does.
    COPYDATASTRUCT empty {1, 0, nullptr};
    m_frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
    EXPECT_EQ(document->GetRoot()->GetChildren()->size(), 3u);
    document->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameTest, WithoutADocumentWindowTheRequestDoesNothing)
{
    CMessageBoxScript boxes;
    EXPECT_EQ(SendRequest(1, "TITLE|Page,URL|http://a.example/"), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
}

TEST_F(MainFrameTest, AFolderThatTakesNoEntriesSaysSoAndKeepsNothing)
{
    CQuibelDoc* document = NewDocument();
    ASSERT_NE(document, nullptr);
    auto* virtualFolder = new CQbVirtualFolder("V");
    CQbObjectVector inserted {virtualFolder};
    document->Insert(inserted, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    ActiveWindow()->FocusTree(virtualFolder);
    const int historyBefore = document->GetCommandManager()->GetCount();

    CMessageBoxScript boxes;
    SendRequest(1, "TITLE|Page,URL|http://a.example/");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
        CString("このフォルダには追加できません。\n別フォルダを選択してやりなおしてください。"));
    EXPECT_EQ(document->GetRoot()->GetChildren()->size(), 1u);
    EXPECT_EQ(document->GetCommandManager()->GetCount(), historyBefore);
    document->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameTest, CloseStoresTheLayoutAndCancelKeepsTheWindow)
{
    const std::string path = testenv::MakeTempFolder("close") + "/kept.qbt";
    CQuibelDoc* saved = NewDocument();
    ASSERT_TRUE(saved->OnSaveDocument(path.c_str()));
    saved->SetPathName(path.c_str(), FALSE);
    CQuibelDoc* changed = NewDocument();
    changed->SetModifiedFlag(TRUE);
    CEditingWindow* active = ActiveWindow();
    m_frame->setGeometry(20, 30, 600, 400);
    testui::Settle();

    CQuibelConfig& config = CQuibelConfig::Instance();
    config.ToolBarIndexes = {ID_FILE_NEW};
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDCANCEL);
        m_frame->SendMessage(WM_CLOSE);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    ASSERT_TRUE(m_frame);
    EXPECT_FALSE(m_frame->IsFrameDestroyed());
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);
    // Stored all the same.
    const QRect shown = m_frame->geometry();
    EXPECT_EQ(config.MainWindow,
        CRect(
            shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()));
    EXPECT_EQ(config.MainWindowState, 0);
    EXPECT_EQ(config.ToolBarIndexes, GetDefaultToolBarIndexes());
    EXPECT_EQ(active->layoutsStored, 1);
    // Only documents with a path are remembered.
    ASSERT_EQ(config.RecentFiles.size(), 1u);
    EXPECT_EQ(config.RecentFiles[0], CString(path.c_str()));

    // Maximised: the normal rectangle and the state.
    const QRect normal = m_frame->geometry();
    m_frame->showMaximized();
    testui::Settle();
    changed->SetModifiedFlag(FALSE);
    ExpectClosingStoresMaximisedWith(normal);
}

// A window the user made as tall as the screen keeps that size as its
// normal one when maximised, however briefly it had it.
TEST_F(MainFrameTest, AFullHeightWindowOfTheUsersKeepsItsSizeWhenMaximised)
{
    m_frame->setGeometry(20, 30, 600, 400);
    testui::Settle();
    const QRect screen = m_frame->screen()->availableGeometry();
    m_frame->setGeometry(40, screen.top(), 600, screen.height());
    testui::Settle();
    const QRect tall = m_frame->geometry();
    m_frame->setWindowState(Qt::WindowMaximized);
    testui::Settle();
    ExpectClosingStoresMaximisedWith(tall);
}

TEST_F(MainFrameTest, TheStoredRectangleIsUsedOnlyWhenItsCentreIsOnTheScreen)
{
    const CRect screen = GetScreenRect();
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.MainWindow = CRect(10, 20, 410, 320);
    CloseFrame();
    OpenFrame();
    EXPECT_EQ(m_frame->geometry(), QRect(10, 20, 400, 300));

    config.MainWindow = CRect(screen.right - 100, 20, screen.right + 400, 320);
    CloseFrame();
    OpenFrame();
    EXPECT_NE(m_frame->geometry().left(), screen.right - 100);
}

TEST_F(MainFrameTest, AWindowReopensWithThePlaceAndSizeItWasClosedWith)
{
    // However often it closes and opens again, the window manager's frame
    // never adds to the window.
    for (int opening = 0; opening < 2; ++opening) {
        if (opening == 0)
            m_frame->setGeometry(30, 40, 500, 350);
        testui::Settle();
        m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(m_frame);
        OpenFrame();
        testui::Settle();
        EXPECT_EQ(m_frame->geometry(), QRect(30, 40, 500, 350)) << opening;
    }
}

TEST_F(MainFrameTest, TheToolBarShowsTheStoredLayoutOfKnownButtons)
{
    CQuibelConfig::Instance().ToolBarIndexes = {ID_FILE_NEW, -1, ID_BUTTON_PROPERTIES, 99999};
    CloseFrame();
    OpenFrame();
    CToolBar& bar = m_frame->GetToolBar();
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(0), ID_FILE_NEW);
    EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(2), ID_BUTTON_PROPERTIES);
    EXPECT_EQ(m_frame->GetToolBarLayout(), (IntVector {ID_FILE_NEW, -1, ID_BUTTON_PROPERTIES}));
    // Each button shows its image of the catalogue.
    EXPECT_FALSE(bar.GetButtonAction(2)->icon().isNull());
}

TEST_F(MainFrameTest, TheLogBarTogglesAndKeepsItsStateAcrossStarts)
{
    WriteLog("最初の行");
    CLogEdit* log = m_frame->GetLogEdit();
    ASSERT_NE(log, nullptr);
    EXPECT_NE(std::string(log->GetLine(0).GetString()).find("最初の行"), std::string::npos);

    testshell::CStateCmdUI state(ID_VIEW_LOG);
    state.DoUpdate(m_frame, TRUE);
    EXPECT_TRUE(state.m_bEnabled);
    EXPECT_EQ(state.m_nCheck, 1);
    ExecuteCommand(m_frame, ID_VIEW_LOG);
    EXPECT_FALSE(m_frame->GetLogBar().isVisible());
    state.DoUpdate(m_frame, TRUE);
    EXPECT_EQ(state.m_nCheck, 0);
    // Hidden, the log keeps its lines.
    EXPECT_NE(std::string(log->GetLine(0).GetString()).find("最初の行"), std::string::npos);

    CloseFrame();
    OpenFrame();
    EXPECT_FALSE(m_frame->GetLogBar().isVisible());
    ExecuteCommand(m_frame, ID_VIEW_LOG);
    EXPECT_TRUE(m_frame->GetLogBar().isVisible());
}

TEST_F(MainFrameTest, TheTopmostStateIsTheMainWindowsAndKeepsItShown)
{
    EXPECT_FALSE(m_frame->IsTopmost());
    m_frame->SetTopmost(TRUE);
    EXPECT_TRUE(m_frame->IsTopmost());
    EXPECT_TRUE(m_frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m_frame->isVisible());
    m_frame->SetTopmost(FALSE);
    EXPECT_FALSE(m_frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m_frame->isVisible());
}

TEST(HotKeyIdentifierTest, ModifiersLowByteAboveTheKeysLowByte)
{
    const std::pair<int, int> cases[] = {
        // The defaults: Ctrl+Shift+1, 2 and 3.
        {(('1') << 16) | MOD_CONTROL | MOD_SHIFT, 0x0631},
        {(('2') << 16) | MOD_CONTROL | MOD_SHIFT, 0x0632},
        {(('3') << 16) | MOD_CONTROL | MOD_SHIFT, 0x0633},
        {(VK_F5 << 16) | MOD_ALT, 0x0174},
        // Only the low bytes count.
        {(0x0133 << 16) | 0x0106, 0x0633},
        {0, 0},
    };
    for (const auto& [stored, identifier] : cases)
        EXPECT_EQ(HotKeyIdentifier(stored), identifier) << std::hex << stored;
}

} // namespace

TEST_F(MainFrameTest, TheRegistrarRunsWhileTheWindowTakesNoInputUntilItEnds)
{
    const std::string folder = testenv::MakeTempFolder("server");
    const std::string registrar = folder + "/QuibelReg";
    testenv::WriteFileBytes(
        registrar, "#!/bin/sh\nwhile [ ! -e \"" + folder + "/release\" ]; do sleep 0.05; done\n");
    ASSERT_EQ(chmod(registrar.c_str(), 0700), 0);

    EXPECT_FALSE(m_frame->StartRegistrar((folder + "/missing").c_str()));
    EXPECT_TRUE(m_frame->IsWindowEnabled());

    ASSERT_TRUE(m_frame->StartRegistrar(registrar.c_str()));
    EXPECT_TRUE(m_frame->IsRegistrarRunning());
    EXPECT_FALSE(m_frame->IsWindowEnabled());
    // The window's messages still run meanwhile.
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    EXPECT_TRUE(testenv::PumpUntil([&] { return handled; }));
    EXPECT_FALSE(m_frame->IsWindowEnabled());

    testenv::WriteFileBytes(folder + "/release", "");
    EXPECT_TRUE(testenv::PumpUntil([&] { return m_frame->IsWindowEnabled(); }));
    EXPECT_FALSE(m_frame->IsRegistrarRunning());
}
