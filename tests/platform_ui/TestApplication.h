// A small program on the framework: documents that hold one text, a
// document window split into three views (one | two above each other), and a
// main window with the program's menus, accelerators, toolbar and status bar.
// Test commands show the route a command takes.
#pragma once

#include "platform/afx/App.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/Document.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/afx/SplitterWnd.h"
#include "platform/afx/View.h"

#include <string>
#include <vector>

namespace testapp {

// Handled by the view and by the document.
constexpr UINT ID_TEST_VIEW_AND_DOCUMENT = 40001;
// Handled by the document only.
constexpr UINT ID_TEST_DOCUMENT_ONLY = 40002;
// Handled by nobody.
constexpr UINT ID_TEST_NOBODY = 40003;
// The view's update handler passes the request on to the document's.
constexpr UINT ID_TEST_CONTINUE = 40004;
// Handled by the application only.
constexpr UINT ID_TEST_APPLICATION = 40005;
// Handled by the main frame and by the document window.
constexpr UINT ID_TEST_FRAMES = 40006;

// Who handled which command, in order.
std::vector<std::string>& Log();

class CTestDoc : public CDocument
{
public:
    CTestDoc();
    void Serialize(CArchive& archive) override;
    // " *" after the title while modified, as the editor's document does.
    void SetModifiedFlag(BOOL modified = TRUE) override;
    void DeleteContents() override { m_text.Empty(); }

    CString m_text;
};

class CTestView : public CView
{
public:
    CTestView();
    void OnInitialUpdate() override;

    int m_initialUpdates = 0;
    // How often the toolbar's copy button asked this view for its state.
    int m_copyButtonUpdates = 0;
    bool m_copyEnabled = false;
};

class CTestChildFrame : public CMDIChildWnd
{
public:
    CTestChildFrame();
    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override;

    CSplitterWnd* m_outer = nullptr;
    CSplitterWnd* m_inner = nullptr;
};

class CTestMainFrame : public CMDIFrameWnd
{
public:
    CTestMainFrame();
    int OnCreate(LPCREATESTRUCT createStruct) override;

    CToolBar m_toolBar;
    CStatusBar m_statusBar;
};

class CTestApp : public CWinApp
{
public:
    CTestApp();
    BOOL InitInstance() override;

    CTestMainFrame* MainFrame() const { return dynamic_cast<CTestMainFrame*>(m_pMainWnd); }
};

// The documents of the template, in order.
std::vector<CTestDoc*> Documents();

} // namespace testapp
