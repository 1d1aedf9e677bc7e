/*
 * Each test gets a new CTestApp whose InitInstance must succeed, and a guarded pointer to its main
 * frame's widget. TearDown closes every document, destroys the frame, exits the application,
 * clears the recent-file list, then runs queued deletions so the frame widget is gone. The helpers
 * route commands and command-state queries through the current main frame.
 */
#include "FrameworkFixture.h"

#include "platform/text/QtText.h"
#include "resources/QuibelResources.h"

#include <QAction>
#include <QMenuBar>

void FrameworkTest::SetUp()
{
    // A process-wide flag, so the resources are registered once across all tests.
    static bool registered = false;
    if (!registered) {
        RegisterQuibelResources();
        registered = true;
    }
    testapp::Log().clear();
    m_app = std::make_unique<testapp::CTestApp>();
    ASSERT_TRUE(m_app->InitInstance());
    // The QPointer turns null once the frame widget is deleted, which TearDown checks.
    m_frameWidget = Frame();
}

void FrameworkTest::TearDown()
{
    if (m_app) {
        m_app->CloseAllDocuments(TRUE);
        if (Frame())
            Frame()->DestroyFrame();
        m_app->ExitInstance();
        // Each test starts with an empty recent-file list.
        m_app->WriteProfileString("Recent File List", nullptr, nullptr);
    }
    // Outside an event loop, deletions wait until they are asked for.
    Settle();
    EXPECT_TRUE(m_frameWidget.isNull());
    m_app.reset();
}

testapp::CTestDoc* FrameworkTest::NewDocument()
{
    std::size_t before = testapp::Documents().size();
    Command(ID_FILE_NEW);
    std::vector<testapp::CTestDoc*> documents = testapp::Documents();
    // Only exactly one new document counts: two before and three after gives the last one, any
    // other count gives nullptr.
    return documents.size() == before + 1 ? documents.back() : nullptr;
}

bool FrameworkTest::IsEnabled(UINT id)
{
    CTestCmdUI state;
    state.m_nID = id;
    state.DoUpdate(Frame(), TRUE);
    return state.m_bEnabled != FALSE;
}

CString FrameworkTest::Caption(CWnd* window) const
{
    CString text;
    window->GetWindowText(text);
    return text;
}

std::vector<CString> FrameworkTest::MenuBarTitles() const
{
    std::vector<CString> titles;
    for (QAction* action : Frame()->menuBar()->actions())
        titles.push_back(FromQString(action->text()));
    return titles;
}

void FrameworkTest::Settle()
{
    // Runs the deleteLater deletions explicitly, since no event loop is running to process them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
