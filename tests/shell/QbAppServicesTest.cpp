/*
 * Tests the services object that answers with the active document window's frame, editor, document
 * and root, restores a minimised child window and makes new documents through the template. It
 * also tests its record of which editor owns the check run and the page-save run. NotifyRunEnded
 * clears both records only once neither run is active, and ForgetEditor clears only records
 * matching the editor it is given. A services object that has been destroyed must get no further
 * run-end notices.
 */
#include "ShellFixture.h"

#include "model/RunActivity.h"
#include "support/FakeRun.h"
#include "support/VirtualSlots.h"

namespace {

using QbAppServicesTest = testshell::ShellTest;

// Checks that the six operations fill slots 2 to 7 in exactly this order.
TEST(QbAppTest, OperationsAreInTheirSlotOrder)
{
    // The destructor takes slots 0 and 1.
    ExpectConsecutiveFrom(2,
        {SlotOf(&CQbApp::GetActiveFrame), SlotOf(&CQbApp::GetActiveEditor),
            SlotOf(&CQbApp::GetActiveDocument), SlotOf(&CQbApp::GetActiveRoot),
            SlotOf(&CQbApp::RestoreFrame), SlotOf(&CQbApp::NewDocument)});
}

TEST_F(QbAppServicesTest, WithoutDocumentWindowEveryAnswerIsNull)
{
    // RestoreFrame is called with nothing to restore, so each check also needs it to return
    // quietly.
    auto expectNone = [this](const char* when) {
        EXPECT_EQ(m_services.GetActiveFrame(), nullptr) << when;
        EXPECT_EQ(m_services.GetActiveEditor(), nullptr) << when;
        EXPECT_EQ(m_services.GetActiveDocument(), nullptr) << when;
        EXPECT_EQ(m_services.GetActiveRoot(), nullptr) << when;
        m_services.RestoreFrame();
    };
    expectNone("before any document");
    ASSERT_NE(NewDocument(), nullptr);
    m_app->CloseAllDocuments(FALSE);
    // Deferred deletes are sent so the closed windows are really gone before the second round of
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectNone("after every window closed");
    // A services object made outside the fixture answers null in the same way.
    CQbAppServices orphan;
    EXPECT_EQ(orphan.GetActiveDocument(), nullptr);
    orphan.RestoreFrame();
}

TEST_F(QbAppServicesTest, ActiveDocumentWindowGivesItsEditorDocumentAndRoot)
{
    CTestDocument* document = NewDocument();
    ASSERT_NE(document, nullptr);
    CMDIChildWnd* child = m_frame->MDIGetActive();
    auto* window = dynamic_cast<testshell::CChildWindow*>(child);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_services.GetActiveFrame(), window->GetChildFrame());
    EXPECT_EQ(m_services.GetActiveEditor(), window->GetEditor());
    EXPECT_EQ(m_services.GetActiveDocument(), document);
    EXPECT_EQ(m_services.GetActiveRoot(), document->GetRoot());
    ASSERT_NE(m_services.GetActiveRoot(), nullptr);

    // A document window of another kind is none of the editor's.
    auto* plain = new CMultiDocTemplate(IDR_QUIBELTYPE, RUNTIME_CLASS(CTestDocument),
        RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CView));
    // The plain child window becomes active while the first document stays open, so the answers go
    // by the active window's kind, not by what is open.
    m_app->AddDocTemplate(plain);
    ASSERT_NE(plain->OpenDocumentFile(nullptr), nullptr);
    ASSERT_NE(m_frame->MDIGetActive(), child);
    EXPECT_EQ(m_services.GetActiveFrame(), nullptr);
    EXPECT_EQ(m_services.GetActiveEditor(), nullptr);
    EXPECT_EQ(m_services.GetActiveDocument(), nullptr);
}

TEST_F(QbAppServicesTest, RestoreFrameBringsBackAMinimisedWindowAndKeepsAMaximisedOne)
{
    ASSERT_NE(NewDocument(), nullptr);
    CMDIChildWnd* child = m_frame->MDIGetActive();
    child->GetSubWindow()->showMinimized();
    // Minimising may not land at once, so the loop pumps events until it does.
    ASSERT_TRUE(testenv::PumpUntil([child] { return child->GetSubWindow()->isMinimized(); }));
    m_services.RestoreFrame();
    EXPECT_TRUE(testenv::PumpUntil([child] { return !child->GetSubWindow()->isMinimized(); }));

    child->MDIMaximize();
    ASSERT_TRUE(testenv::PumpUntil([child] { return child->GetSubWindow()->isMaximized(); }));
    // The restore is sent, not posted: nothing is left to happen later.
    m_services.RestoreFrame();
    // Checked at once, with no pumping, because nothing is left queued.
    EXPECT_TRUE(child->GetSubWindow()->isMaximized());
}

TEST_F(QbAppServicesTest, NewDocumentGoesThroughTheTemplate)
{
    m_services.NewDocument();
    m_services.NewDocument();
    // Two calls give two open documents, so each call makes a fresh document.
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);
    EXPECT_NE(m_services.GetActiveDocument(), nullptr);
}

TEST(QbAppRunOwnersTest, RecordsAreClearedWhenTheRunsEnd)
{
    CQbAppServices services;
    CFakeRun check(false);
    CFakeRun save(false);
    int a = 0;
    int b = 0;
    // Two ints' addresses give two distinct editor pointers for the records to hold.
    auto* editorA = reinterpret_cast<CQbEditor*>(&a);
    auto* editorB = reinterpret_cast<CQbEditor*>(&b);
    check.active = true;
    save.active = true;
    services.checkRunOwner = editorA;
    services.saveRunOwner = editorB;
    check.active = false;
    // Only the check run has ended here.
    NotifyRunEnded();
    // The page-save run still holds its nodes: nothing ends yet.
    EXPECT_EQ(services.checkRunOwner, editorA);
    EXPECT_EQ(services.saveRunOwner, editorB);
    save.active = false;
    NotifyRunEnded();
    // With both runs inactive, a single notice clears both records.
    EXPECT_EQ(services.checkRunOwner, nullptr);
    EXPECT_EQ(services.saveRunOwner, nullptr);
}

TEST(QbAppRunOwnersTest, DestroyedEditorLeavesNoRecordForAnotherAtItsAddress)
{
    CQbAppServices services;
    CFakeRun check(false);
    check.active = true;
    int a = 0;
    int b = 0;
    auto* editorA = reinterpret_cast<CQbEditor*>(&a);
    auto* editorB = reinterpret_cast<CQbEditor*>(&b);
    services.checkRunOwner = editorA;
    services.saveRunOwner = editorA;
    // Forgetting an editor that holds no record changes nothing.
    services.ForgetEditor(editorB);
    EXPECT_EQ(services.checkRunOwner, editorA);
    services.ForgetEditor(editorA);
    EXPECT_EQ(services.checkRunOwner, nullptr);
    EXPECT_EQ(services.saveRunOwner, nullptr);
    // A null editor is accepted.
    services.ForgetEditor(nullptr);
}

TEST(QbAppRunOwnersTest, ServicesThatWentAreNotToldAnyMore)
{
    CFakeRun check(false);
    {
        // The services are destroyed while the run is still active.
        CQbAppServices services;
        check.active = true;
    }
    check.active = false;
    // Would write into the freed services if they were still registered.
    NotifyRunEnded();
}

} // namespace
