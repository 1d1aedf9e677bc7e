/*
 * Builds a small document/view application in which the document, view, frames and application
 * each register command handlers that append a fixed word to one shared log, so a test can read
 * the log to see which object in the command chain handled an identifier. InitInstance registers a
 * multiple-document template that pairs CTestDoc, CTestChildFrame and CTestView, then loads and
 * shows the main frame with its toolbar and status bar. Each child frame splits its client area
 * into three views of one view class. Documents collects the open documents of every template
 * through the application's document manager.
 */
#include "TestApplication.h"

#include "platform/afx/DocManager.h"
#include "platform/afx/DocTemplate.h"
#include "platform/streams/CArchive.h"
#include "resources/Resource.h"

namespace testapp {

std::vector<std::string>& Log()
{
    // One static vector is shared by every handler and by the tests; nothing here clears it.
    static std::vector<std::string> log;
    return log;
}

CTestDoc::CTestDoc()
{
    AddCommand(ID_TEST_VIEW_AND_DOCUMENT, [] { Log().push_back("document"); });
    AddCommand(ID_TEST_DOCUMENT_ONLY, [] { Log().push_back("document only"); });
    // This enables and checks the item; the view's update handler for the same identifier
    // continues routing, which lets this one decide the state.
    AddUpdateCommandUI(ID_TEST_CONTINUE, [](CCmdUI* cmdUI) {
        cmdUI->Enable(TRUE);
        cmdUI->SetCheck(1);
    });
    AddCommand(ID_TEST_CONTINUE, [] { Log().push_back("continued"); });
}

void CTestDoc::Serialize(CArchive& archive)
{
    // The same member is written when storing and read when loading, so saved text comes back
    // unchanged.
    if (archive.IsStoring())
        archive << m_text;
    else
        archive >> m_text;
}

void CTestDoc::SetModifiedFlag(BOOL modified)
{
    // The title changes before the base call so that IsModified still gives the old state: "Doc"
    // becomes "Doc *" on the first change and returns to "Doc" when cleared, and setting true
    // twice adds the mark only once.
    if (modified && !IsModified())
        m_strTitle += " *";
    else if (!modified && IsModified() && m_strTitle.Right(2) == " *")
        m_strTitle = m_strTitle.Left(m_strTitle.GetLength() - 2);
    CDocument::SetModifiedFlag(modified);
    UpdateFrameCounts();
}

CTestView::CTestView()
{
    AddCommand(ID_TEST_VIEW_AND_DOCUMENT, [] { Log().push_back("view"); });
    AddUpdateCommandUI(ID_TEST_CONTINUE, [](CCmdUI* cmdUI) { cmdUI->ContinueRouting(); });
    // This counts each update request and enables the button from m_copyEnabled, so tests can see
    // both how often the button was updated and to what state.
    AddUpdateCommandUI(ID_BUTTON_COPY, [this](CCmdUI* cmdUI) {
        ++m_copyButtonUpdates;
        cmdUI->Enable(m_copyEnabled);
    });
    AddCommand(ID_BUTTON_COPY, [] { Log().push_back("copy button"); });
}

void CTestView::OnInitialUpdate()
{
    ++m_initialUpdates;
    CView::OnInitialUpdate();
}

CTestChildFrame::CTestChildFrame()
{
    AddCommand(ID_TEST_FRAMES, [] { Log().push_back("document window"); });
}

BOOL CTestChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    m_outer = new CSplitterWnd;
    m_inner = new CSplitterWnd;
    // One row and two columns: the left pane gets one view, and the right pane holds a nested
    // splitter with two rows, 60 and 40 high, giving three views per document; the && chain stops
    // at the first failed step and returns FALSE.
    return m_outer->CreateStatic(this, 1, 2)
        && m_outer->CreateView(0, 0, context->m_pNewViewClass, SIZE {100, 100}, context)
        && m_inner->CreateStatic(m_outer, 2, 1, WS_CHILD | WS_VISIBLE, m_outer->IdFromRowCol(0, 1))
        && m_inner->CreateView(0, 0, context->m_pNewViewClass, SIZE {100, 60}, context)
        && m_inner->CreateView(1, 0, context->m_pNewViewClass, SIZE {100, 40}, context);
}

CTestMainFrame::CTestMainFrame()
{
    AddCommand(ID_TEST_FRAMES, [] { Log().push_back("main window"); });
}

int CTestMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_PROGRESS};
    // Any failed creation returns -1, OnCreate's failure value; the count 2 matches the length of
    // the indicators array.
    if (!m_toolBar.CreateEx(this) || !m_toolBar.LoadToolBar(IDR_MAINFRAME)
        || !m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 2))
        return -1;
    // The first pane stretches to take up the bar's free width.
    m_statusBar.SetPaneStyle(0, SBPS_STRETCH);
    return 0;
}

CTestApp::CTestApp()
    : CWinApp("Quibel")
{
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    AddCommand(ID_TEST_APPLICATION, [] { Log().push_back("application"); });
}

BOOL CTestApp::InitInstance()
{
    SetRegistryKey("Dorvane");
    LoadStdProfileSettings(4);
    AddDocTemplate(new CMultiDocTemplate(IDR_QUIBELTYPE, RUNTIME_CLASS(CTestDoc),
        RUNTIME_CLASS(CTestChildFrame), RUNTIME_CLASS(CTestView)));
    auto* frame = new CTestMainFrame;
    // If loading fails, the frame is freed and startup fails; m_pMainWnd is set only once the
    // frame has loaded.
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->show();
    return TRUE;
}

std::vector<CTestDoc*> Documents()
{
    std::vector<CTestDoc*> documents;
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return documents;
    for (CDocTemplate* docTemplate : app->m_pDocManager->GetDocTemplates()) {
        for (CDocument* document : docTemplate->GetDocuments())
            documents.push_back(dynamic_cast<CTestDoc*>(document));
    }
    return documents;
}

} // namespace testapp
