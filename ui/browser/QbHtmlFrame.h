// The browser pane of a document window: a small frame with a toolbar (back,
// forward, stop, refresh, the folder of the address, and the address box)
// above the web view. The document window tells it what to show for the
// current entry; the address box keeps a history in the profile section
// "UrlHistory".
//
// The pane has no keyboard shortcuts of its own: the main window's table
// already reaches every window inside it, and a second copy would make each
// key ambiguous. Commands reach the pane while the focus is inside it.
#pragma once

#include "platform/afx/ControlBars.h"
#include "platform/afx/FrameWnd.h"
#include "platform/text/CString.h"
#include "ui/HistoryCombo.h"
#include "ui/browser/QbHtmlView.h"

#include <QPointer>
#include <QWidget>

class CQbHtmlFrame : public QWidget, public CFrameWnd
{
public:
    CQbHtmlFrame();
    ~CQbHtmlFrame() override;
    QWidget* GetWindowWidget() const override { return const_cast<CQbHtmlFrame*>(this); }

    // Makes the pane as a child of `parent` with the identifier `id`: the
    // toolbar, the address box with its history and the view. FALSE when a
    // part cannot be made.
    BOOL Create(QWidget* parent, UINT id);

    // An address that is not empty goes into the address box and its
    // history; an empty one means the box's text. The view then goes there.
    void Navigate(const CString& address);

    CQbHtmlView* GetHtmlView() const { return m_view; }
    CHistoryCombo* GetUrlBox() const { return m_urlBox; }
    CToolBar* GetToolBar() const { return m_toolBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The address box answers the pane's commands while it has the focus.
    class CUrlBox : public CHistoryCombo
    {
    public:
        explicit CUrlBox(CQbHtmlFrame* frame)
            : m_frame(frame)
        {
        }
        BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    private:
        CQbHtmlFrame* m_frame;
    };

    void OnExplore();

    QPointer<CToolBar> m_toolBar;
    QPointer<CUrlBox> m_urlBox;
    QPointer<CQbHtmlView> m_view;
};
