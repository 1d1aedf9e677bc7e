// The class library's toolbar and status bar on QToolBar and QStatusBar.
// Each bar belongs to a frame, which shows and hides it (ID_VIEW_TOOLBAR,
// ID_VIEW_STATUS_BAR) and brings its buttons' states up to date in the idle
// pass through the frame's command route.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/ui/WinToolBar.h"
#include "platform/window/Wnd.h"

#include <QStatusBar>
#include <QToolBar>

#include <vector>

class CFrameWnd;
class QAction;
class QLabel;

// Bar styles of the class library; Qt places and docks the bars itself.
constexpr DWORD CBRS_TOP = 0x1000;
constexpr DWORD CBRS_BOTTOM = 0x2000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0080;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_STRETCH = 0x0800;

class CControlBar : public CWnd
{
public:
    ~CControlBar() override;
    // Updates the bar's items with `target`'s route; commands without a
    // handler are disabled when `disableIfNoHandler`.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    CFrameWnd* GetOwnerFrame() const { return m_pFrame; }
    UINT GetBarId() const { return m_nID; }

protected:
    // Creates the handle and joins the frame's bars.
    BOOL Attach(CFrameWnd* frame, UINT id, const char* className);

    CFrameWnd* m_pFrame = nullptr;
    UINT m_nID = 0;
    friend class CFrameWnd;
};

class CToolBar : public QToolBar, public CControlBar
{
public:
    CToolBar();
    QWidget* GetWindowWidget() const override { return const_cast<CToolBar*>(this); }

    // Adds the bar at the top of the frame (a QMainWindow) or, for another
    // frame, leaves placing it to the frame.
    BOOL CreateEx(CFrameWnd* parent, DWORD toolBarStyle = TBSTYLE_FLAT,
        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    // The resource's images and buttons; each button's tooltip and prompt
    // come from its command's string.
    BOOL LoadToolBar(UINT id);
    // Replaces the buttons; the images are taken in order for the buttons
    // that are no separator (ID_SEPARATOR).
    BOOL SetButtons(const UINT* ids, int count);
    // Replaces the buttons with records: each button's image is its iBitmap
    // index in the loaded strip; a separator has TBSTYLE_SEP.
    BOOL SetButtonRecords(const std::vector<TBBUTTON>& buttons);
    int GetCount() const;
    // The command of the button at `index`: ID_SEPARATOR for a separator.
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    QAction* GetButtonAction(int index) const;
    // The image `index` of the loaded strip; a null icon outside it.
    QIcon GetButtonImage(int index) const;
    int GetImageCount() const { return static_cast<int>(m_images.size()); }

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    bool event(QEvent* event) override;

private:
    QAction* AddButton(UINT id, int image);

    std::vector<QIcon> m_images;
};

class CStatusBar : public QStatusBar, public CControlBar
{
public:
    CStatusBar();
    QWidget* GetWindowWidget() const override { return const_cast<CStatusBar*>(this); }

    BOOL Create(CFrameWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
        UINT id = AFX_IDW_STATUS_BAR);
    // One pane per identifier: ID_SEPARATOR is the message pane; another
    // pane is as wide as its string resource and shows it.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void SetPaneStyle(int index, UINT style);
    UINT GetPaneStyle(int index) const;
    // The widget of a pane, where a control such as a progress bar can be
    // laid; null outside the panes.
    QWidget* GetPaneWidget(int index) const;

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

private:
    struct Pane
    {
        UINT id;
        UINT style;
        QLabel* label;
        CString text;
        bool enabled;
    };
    // Lays the panes out anew after a style change.
    void Arrange();

    std::vector<Pane> m_panes;
    friend class CStatusCmdUI;
};
