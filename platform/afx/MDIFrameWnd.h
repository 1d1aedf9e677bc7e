// The MDI frame on QMainWindow with a QMdiArea in sub-window mode, and its
// document windows, each a widget inside a QMdiSubWindow.
//
// The frame shows its own menu (the resource of LoadFrame) while no document
// window is active and the active window's template menu otherwise; its
// title is "App - Document" ("App - [Document:n]" while the active window is
// maximised). The "Window" popup lists the document windows.
#pragma once

#include "platform/afx/FrameWnd.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

class CMDIChildWnd;

// The MDI area: its handle (class "MDIClient") answers the MDI messages
// (WM_MDIACTIVATE, WM_MDIRESTORE, WM_MDIMAXIMIZE, WM_MDIGETACTIVE,
// WM_MDITILE, WM_MDICASCADE, WM_MDIICONARRANGE, WM_MDINEXT).
class CMDIClient : public QMdiArea, public CWnd
{
public:
    CMDIClient();
    QWidget* GetWindowWidget() const override { return const_cast<CMDIClient*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMDIFrameWnd : public QMainWindow, public CFrameWnd
{
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;
    QWidget* GetWindowWidget() const override { return const_cast<CMDIFrameWnd*>(this); }

    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
        CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override;

    // The active document window; `maximized` tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    void MDINext();
    void MDIPrev();
    void MDITile(int how = 0);
    void MDICascade();
    void MDIIconArrange();
    // The document windows in the order they were opened.
    std::vector<CMDIChildWnd*> GetMDIChildren() const;
    // A shown document window is maximised: a new one opens maximised too.
    bool HasMaximizedChild() const;

    CFrameWnd* GetActiveFrame() override;
    // Shows the menu's popups in the menu bar.
    void SetMenu(HMENU menu) override;
    CMDIClient* GetMDIClient() const { return m_client; }
    HWND m_hWndMDIClient = nullptr;

    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // Shows the menu of the active document window, or the frame's own.
    virtual void OnUpdateFrameMenu(HMENU alternateMenu);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    // The route: the focused pane when it is no part of the route below, the
    // active document window (itself, its view, the document), this frame,
    // the application.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // The window commands: a new window on the active document, tiling,
    // cascading, arranging and the window list.
    void OnWindowNew();

protected:
    void closeEvent(QCloseEvent* event) override;
    QWidget* GetClientWidget() const override { return m_client; }
    void OnFrameDestroyed() override;

private:
    // The active window changed: its view becomes active, the menu and the
    // title follow.
    void OnSubWindowActivated(QMdiSubWindow* window);
    // The last active document window still shows in the MDI area.
    bool LastActiveShown() const;
    // The popup of the menu bar that holds the window commands; null for none.
    CMenu* GetWindowMenuPopup(HMENU menuBar) const;

    CMDIClient* m_client = nullptr;
    QPointer<QMdiSubWindow> m_lastActive;
};

class CMDIChildWnd : public QWidget, public CFrameWnd
{
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;
    QWidget* GetWindowWidget() const override { return const_cast<CMDIChildWnd*>(this); }

    // Makes the window inside the main frame's MDI area; the template menu
    // of the context's document is the one shown while it is active.
    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
        CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    // -1 keeps a maximised state of the previously active window.
    void ActivateFrame(int showCommand = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    QMdiSubWindow* GetSubWindow() const { return m_subWindow; }
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    void MDIDestroy() { DestroyFrame(); }
    // The route: this window, its active view (and the view's document).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // WM_SYSCOMMAND: the system menu's restore, minimise, maximise, close
    // (asked of the window with WM_CLOSE) and next window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The template's menu, shown while this window is active.
    HMENU m_hMenuShared = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnFrameDestroyed() override;

    CMDIFrameWnd* m_pMDIFrame = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;

private:
    // A restored window is never smaller than its panes can show.
    void KeepRestoredSizeUsable();

    bool m_restoredSizeSet = false;
};
