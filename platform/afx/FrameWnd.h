// The class library's frame window: a window with a title, a menu, an
// accelerator table, control bars and views, which routes commands to its
// active view and the view's document before it answers them itself.
//
// CFrameWnd holds no widget of its own: the main frame is a QMainWindow
// (CMDIFrameWnd), a document window a widget inside an MDI sub-window
// (CMDIChildWnd); other frames derive from a widget class and CFrameWnd.
#pragma once

#include "platform/afx/Accelerators.h"
#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/window/Wnd.h"

#include <functional>
#include <vector>

class CControlBar;
class CDocTemplate;
class CDocument;
class CFrameWnd;
class CMenu;
class CView;
class QWidget;

// What a frame needs to make its views: the view factory, the document they
// show, and the frame or view whose settings a new frame copies.
struct CCreateContext
{
    std::function<CView*()> m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

struct CREATESTRUCT
{
    LPVOID lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    DWORD style = 0;
    CString lpszName;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CFrameWnd : public CWnd
{
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the window from resource `id` (title string, menu, accelerator
    // table): creates the handle, runs OnCreate and OnCreateClient. FALSE
    // when any step fails; the window then does not exist.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
        CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& createStruct);
    // 0 to go on, -1 to fail the creation.
    virtual int OnCreate(LPCREATESTRUCT createStruct);
    // The default makes one view from the context's view factory.
    virtual BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context);
    // A new view of the context's class as a child of `parent` (this frame's
    // client area when null), with the pane identifier `id`.
    CView* CreateView(
        CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST, QWidget* parent = nullptr);

    // Shows the frame (-1: as it is) and makes it the active one.
    virtual void ActivateFrame(int showCommand = -1);
    // Sends every view of the frame its initial update, activates the first
    // one and shows the frame.
    virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    // Sets "Title - Document" (or the title alone without a document),
    // with ":n" after the document when the frame is one of several.
    void UpdateFrameTitleForDocument(LPCSTR documentName);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }

    CView* GetActiveView() const { return m_pViewActive; }
    // Tells the views about the change (OnActivateView) when `notify`.
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame itself, or for an MDI frame its active document window.
    virtual CFrameWnd* GetActiveFrame() { return this; }

    // The prompt of a command: its string's part before the line break.
    virtual void GetMessageString(UINT id, CString& message) const;
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    // The status bar that shows the prompts; null for none.
    virtual CWnd* GetMessageBar();

    HMENU GetMenu() const { return m_hMenu; }
    // Shows the menu as the frame's menu bar (null: none); the frame does
    // not own it.
    virtual void SetMenu(HMENU menu);
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    // Turns the resource's accelerator table into the frame's shortcuts.
    BOOL LoadAccelTable(UINT id);

    // Control bars: the toolbar and the status bar register themselves here.
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    CControlBar* GetControlBar(UINT id) const;
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void RecalcLayout(BOOL notify = TRUE);

    // Updates the states of the control bars' buttons and panes.
    virtual void OnIdleUpdateCmdUI();
    // The route: this frame, its active view (the view, then its document),
    // and for a top-level frame the application.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Updates a popup's items through the route before it opens.
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    // The main frame asks the documents to save and ends the program; a
    // document window closes its document when it is its last window.
    virtual void OnClose();
    // Destroys the frame's window: its views leave their documents at once,
    // the widget goes when control returns to the event loop.
    BOOL DestroyFrame();
    BOOL IsFrameDestroyed() const { return m_destroyed; }

    // -1 when no document window counts are shown; else the window's number
    // among its document's windows (0 when it is the only one).
    int m_nWindow = -1;
    // Commands without a handler are disabled in menus.
    BOOL m_bAutoMenuEnable = TRUE;
    DWORD m_dwStyle = 0;

    // The views whose frame this is.
    std::vector<CView*> GetFrameViews() const;

protected:
    // The views leave their documents; derived widget frames call it from
    // their destructors, while the whole object still exists.
    void DetachViews();
    // The document's name with ":n" when the frame is its window number n.
    CString NumberedDocumentName(LPCSTR documentName) const;
    // The widget that holds the views (the frame's widget by default).
    virtual QWidget* GetClientWidget() const { return GetWindowWidget(); }
    // Called when the window goes, after the views left their documents;
    // the default deletes the frame once control is back in the event loop.
    virtual void OnFrameDestroyed();

    CString m_strTitle;
    CView* m_pViewActive = nullptr;
    HMENU m_hMenu = nullptr;
    std::vector<CControlBar*> m_controlBars;
    UINT m_nIDResource = 0;
    bool m_destroyed = false;
};
