// An application with a main window that has the editor's status bar (the
// message pane and the progress pane), for the controls that live in the
// main window or reach it through the thread's main window.
#pragma once

#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/MDIFrameWnd.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "support/EventPump.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace testui {

class CStatusFrame : public CMDIFrameWnd
{
public:
    int OnCreate(LPCREATESTRUCT createStruct) override
    {
        if (CMDIFrameWnd::OnCreate(createStruct) == -1)
            return -1;
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_PROGRESS};
        if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 2))
            return -1;
        m_statusBar.SetPaneStyle(0, SBPS_STRETCH);
        return 0;
    }

    CStatusBar m_statusBar;
};

// Handles what is queued now: posted events, layout requests and the
// events they cause.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline void RegisterResourcesOnce()
{
    static bool registered = false;
    if (!registered) {
        RegisterQuibelResources();
        registered = true;
    }
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterResourcesOnce();
        m_app = std::make_unique<CWinApp>("Quibel");
        auto* frame = new CStatusFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        m_app->m_pMainWnd = frame;
        m_frame = frame;
        frame->resize(800, 600);
        frame->show();
        testenv::PumpUntil([frame] { return frame->isVisible(); });
    }

    void TearDown() override
    {
        if (m_frame) {
            m_frame->DestroyFrame();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        m_app->m_pMainWnd = nullptr;
        m_app.reset();
    }

    CStatusFrame* Frame() const { return m_frame; }
    CStatusBar& StatusBar() const { return m_frame->m_statusBar; }

    std::unique_ptr<CWinApp> m_app;
    QPointer<CStatusFrame> m_frame;
};

} // namespace testui
