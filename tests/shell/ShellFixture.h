// An application whose main window offers the services' face: a status bar
// with the message pane and a log edit control, as the editor's main window
// does, and document windows that are the editor's (CDocumentWindowFace) on
// the document tests' document core.
#pragma once

#include "document/DocumentFixture.h"
#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/DocManager.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/afx/View.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "shell/AppServices.h"
#include "shell/QbAppServices.h"
#include "support/EventPump.h"
#include "ui/LogEdit.h"
#include "ui/UiFixture.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Builds a test application whose main frame offers a status bar and a log edit through
// CMainWindowFace, and whose MDI child windows implement CDocumentWindowFace over CTestDocument.
// ShellTest's SetUp registers resources, creates the app with a multi-document template, then
// loads and shows the main frame and hands it to the services. TearDown closes documents before
// the frame, then exits the app. NewDocument runs ID_FILE_NEW through the frame and returns the
// new active child's document, and LogTexts reads the log back without its time stamps.
class CQbEditor;

namespace testshell {

class CMainFrame : public testui::CStatusFrame, public CMainWindowFace
{
public:
    int OnCreate(LPCREATESTRUCT createStruct) override
    {
        // The base frame builds the status bar first; if that fails, creation stops with -1 before
        // any log control exists.
        if (CStatusFrame::OnCreate(createStruct) == -1)
            return -1;
        // m_log stays null until OnCreate runs, so GetLogEdit returns null for a frame that was
        // never created.
        m_log = std::make_unique<CLogEdit>(this, 123);
        return 0;
    }
    CLogEdit* GetLogEdit() override { return m_log.get(); }
    CStatusBar* GetStatusBar() override { return &m_statusBar; }

    std::unique_ptr<CLogEdit> m_log;
};

// A document window of the editor; its editing controller is a stand-in
// address, never used.
class CChildWindow : public CMDIChildWnd, public CDocumentWindowFace
{
public:
    CChildFrame* GetChildFrame() override { return reinterpret_cast<CChildFrame*>(this); }
    CQbEditor* GetEditor() override { return reinterpret_cast<CQbEditor*>(&m_editorStandIn); }
    void StoreLayout() override { }

    int m_editorStandIn = 0;
};

class CTestApp : public CWinApp
{
public:
    CTestApp()
        : CWinApp("Quibel")
    {
        // NewDocument reaches OnFileNew by sending this command through the frame.
        AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    }
};

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        m_app = std::make_unique<CTestApp>();
        // The template pairs CTestDocument with CChildWindow, so each new document opens in a
        // window that implements CDocumentWindowFace.
        m_app->AddDocTemplate(new CMultiDocTemplate(IDR_QUIBELTYPE, RUNTIME_CLASS(CTestDocument),
            RUNTIME_CLASS(CChildWindow), RUNTIME_CLASS(CView)));
        auto* frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        // The app and the services both hold the frame; CloseFrame clears both before destroying
        // it.
        m_app->m_pMainWnd = frame;
        m_frame = frame;
        frame->resize(800, 600);
        frame->show();
        m_services.mainWindow = frame;
    }

    void TearDown() override
    {
        // Documents close first, while the frame that holds their child windows still exists.
        m_app->CloseAllDocuments(TRUE);
        CloseFrame();
        m_app->ExitInstance();
        m_app.reset();
    }

    void CloseFrame()
    {
        // m_frame is a QPointer, so it turns null once the frame is deleted, and a later call does
        // nothing.
        if (m_frame) {
            m_app->m_pMainWnd = nullptr;
            m_services.mainWindow = nullptr;
            m_frame->DestroyFrame();
            // Deferred deletes are flushed so that the frame is gone before the app exits.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    CTestDocument* NewDocument()
    {
        ExecuteCommand(m_frame, ID_FILE_NEW);
        // This is null when the frame is gone or the command opened no child.
        CMDIChildWnd* child = m_frame ? m_frame->MDIGetActive() : nullptr;
        return child ? dynamic_cast<CTestDocument*>(child->GetActiveDocument()) : nullptr;
    }

    CString LogLine(int line) const { return m_frame->m_log->GetLine(line); }
    int LogLineCount() const
    {
        return static_cast<int>(m_frame->m_log->SendMessage(EM_GETLINECOUNT));
    }
    // The log's lines without their time stamps ("%m/%d %H:%M:%S ").
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> lines;
        for (int line = 0; line < LogLineCount(); ++line) {
            const std::string text = Text(LogLine(line));
            // The stamp "01/02 03:04:05 " is 15 characters, so a line with no text after its stamp
            // is left out.
            if (text.size() > 15)
                lines.push_back(text.substr(15));
        }
        return lines;
    }

    std::unique_ptr<CTestApp> m_app;
    QPointer<CMainFrame> m_frame;
    CQbAppServices m_services;
};

} // namespace testshell
