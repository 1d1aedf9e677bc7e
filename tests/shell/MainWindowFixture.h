// The editor's own main window and application object over real documents,
// with document windows whose folder tree and list are stand-ins (the views
// of the document tests): what a test puts in the stand-ins is what the
// editing controller sees. Each test has a registry of its own and starts
// from the settings' defaults.
#pragma once

#include "document/EditorFixture.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "document/QuibelDocManager.h"
#include "foundation/QuibelConfig.h"
#include "platform/afx/App.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/settings/AppProfile.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/QbAppServices.h"
#include "shell/QuibelApp.h"
#include "shell/UICheckerListener.h"
#include "shell/UIDownloaderListener.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"
#include "support/ScopedConfigHome.h"
#include "ui/UiFixture.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testshell {

class CEditingWindow : public CMDIChildWnd, public CDocumentWindowFace
{
public:
    ~CEditingWindow() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override
    {
        if (!CMDIChildWnd::OnCreateClient(createStruct, context))
            return FALSE;
        auto* document = dynamic_cast<CQbDoc*>(context ? context->m_pCurrentDoc : nullptr);
        tree = std::make_unique<CFakeView>(document);
        list = std::make_unique<CFakeListView>(document);
        selector.active = tree.get();
        editor = std::make_unique<CQbEditor>(tree.get(), list.get(), &selector);
        checkListener.SetEditor(editor.get());
        checkListener.SetDocumentWindow(GetSafeHwnd());
        saveListener.SetDocumentWindow(GetSafeHwnd());
        editor->SetCheckListener(&checkListener);
        editor->SetSaveListener(&saveListener);
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            editor->SetServices(main->GetServices());
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DESTROY) {
            if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
                main->CloseDialogsOf(editor.get());
            editor.reset();
        }
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }

    // The tree is active with the folder focused.
    void FocusTree(CQbObject* folder)
    {
        tree->focused = folder;
        tree->selection = {folder};
        selector.active = tree.get();
    }

    CChildFrame* GetChildFrame() override { return reinterpret_cast<CChildFrame*>(this); }
    CQbEditor* GetEditor() override { return editor.get(); }
    void StoreLayout() override { ++layoutsStored; }

    std::unique_ptr<CFakeView> tree;
    std::unique_ptr<CFakeListView> list;
    CFakeSelector selector;
    CUICheckerListener checkListener;
    CUIDownloaderListener saveListener;
    std::unique_ptr<CQbEditor> editor;
    int layoutsStored = 0;
};

// The state a command's update gives: enabled and checked.
class CStateCmdUI : public CTestCmdUI
{
public:
    explicit CStateCmdUI(UINT id) { m_nID = id; }
    void SetCheck(int check) override { m_nCheck = check; }

    int m_nCheck = 0;
};

// Each test: a registry of its own, the defaults in the settings record.
class EditorEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        CQuibelConfig::Instance() = CQuibelConfig();
    }
    void TearDown() override { CQuibelConfig::Instance() = CQuibelConfig(); }

    // Stores settings where a start-up reads them: the defaults with the
    // changes, in the registry.
    template <typename Change> static void StoreSettings(Change change)
    {
        CQuibelConfig& config = CQuibelConfig::Instance();
        config = CQuibelConfig();
        config.Load();
        change(config);
        config.Save();
    }

    CScopedConfigHome m_configHome;
};

// The editor's application object started as the program starts it, with
// the arguments after the program's name; its document windows are made by
// `documentFrame`.
class EditorStartTest : public EditorEnvironmentTest
{
protected:
    void TearDown() override
    {
        EndEditor();
        EditorEnvironmentTest::TearDown();
    }

    BOOL StartEditor(FrameFactory documentFrame, const std::vector<std::string>& arguments = {})
    {
        m_app = std::make_unique<CQuibelApp>(std::move(documentFrame));
        std::vector<std::string> all {"Quibel"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        m_app->SetArguments(static_cast<int>(argv.size()), argv.data());
        return m_app->InitInstance();
    }

    void EndEditor()
    {
        if (!m_app)
            return;
        m_app->CloseAllDocuments(TRUE);
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd))
            frame->DestroyFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app->ExitInstance();
        m_app.reset();
    }

    CMainFrame* MainFrame() const
    {
        return m_app ? dynamic_cast<CMainFrame*>(m_app->m_pMainWnd) : nullptr;
    }

    std::unique_ptr<CQuibelApp> m_app;
};

// The editor started with its real document windows (no auto-save timer, no
// browser pane) and its first window active.
class DocumentWindowStartTest : public EditorStartTest
{
protected:
    void SetUp() override
    {
        EditorStartTest::SetUp();
        StoreSettings([](CQuibelConfig& config) {
            // Each test asks for the timer it wants.
            config.AutoSaveTime = 0;
            config.ShowHtmlView = 0;
        });
        ASSERT_TRUE(StartEditor(RUNTIME_CLASS(CChildFrame)));
        m_window = dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive());
        ASSERT_NE(m_window, nullptr);
        m_document = dynamic_cast<CQuibelDoc*>(m_window->GetActiveDocument());
        ASSERT_NE(m_document, nullptr);
        // What the start posted (the status bar's idle prompt) is done.
        testui::Settle();
    }

    CChildFrame* m_window = nullptr;
    CQuibelDoc* m_document = nullptr;
};

// The editor's application object with the template of document windows
// `CEditingWindow`, and its main window of type `Frame` open.
template <typename Frame = CMainFrame>
class MainWindowTest : public EditorEnvironmentTest
{
protected:
    void SetUp() override
    {
        EditorEnvironmentTest::SetUp();
        m_app = std::make_unique<CQuibelApp>(RUNTIME_CLASS(CEditingWindow));
        m_app->AddDocTemplate(new CMultiDocTemplate(IDR_QUIBELTYPE, RUNTIME_CLASS(CQuibelDoc),
            RUNTIME_CLASS(CEditingWindow), RUNTIME_CLASS(CQuibelView)));
        OpenFrame();
    }

    void TearDown() override
    {
        m_app->CloseAllDocuments(TRUE);
        CloseFrame();
        RemoveAllCommandManagers();
        m_app.reset();
        EditorEnvironmentTest::TearDown();
    }

    virtual void OpenFrame()
    {
        auto* frame = new Frame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        m_app->m_pMainWnd = frame;
        m_frame = frame;
        frame->show();
    }

    void CloseFrame()
    {
        if (!m_frame)
            return;
        m_frame->DestroyFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CQuibelApp> m_app;
    QPointer<Frame> m_frame;
};

} // namespace testshell
