// Runs the test application: each test gets a fresh application object and
// main window, and leaves with every document closed and the window gone.
#pragma once

#include "TestApplication.h"
#include "support/EventPump.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

class FrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    testapp::CTestMainFrame* Frame() const { return m_app->MainFrame(); }
    CMDIChildWnd* ActiveChild() const { return Frame()->MDIGetActive(); }
    testapp::CTestDoc* NewDocument();
    // Runs a command through the main window as a menu choice would.
    BOOL Command(UINT id) { return ExecuteCommand(Frame(), id); }
    // The command state that the route gives (what a menu shows).
    bool IsEnabled(UINT id);
    CString Caption(CWnd* window) const;
    // The titles of the menu bar's popups.
    std::vector<CString> MenuBarTitles() const;
    // Pumps until queued deletions ran.
    void Settle();

    std::unique_ptr<testapp::CTestApp> m_app;
    QPointer<QWidget> m_frameWidget;
};
