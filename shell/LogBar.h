// The main window's log bar: a docking window titled "ログ" that holds the
// log's edit control, which WriteLog appends to. Hiding the bar keeps its
// lines. The main window keeps where it docks and how large it is with its
// own layout ("BarState").
#pragma once

#include "platform/afx/ControlBars.h"
#include "ui/LogEdit.h"

#include <QDockWidget>

#include <memory>

class CQbLogBar : public QDockWidget, public CControlBar
{
public:
    // The bar's and its edit control's identifier.
    static constexpr UINT kId = 123;

    CQbLogBar();
    ~CQbLogBar() override;
    QWidget* GetWindowWidget() const override { return const_cast<CQbLogBar*>(this); }

    // Makes the bar with its edit control as a bar of `frame`, docked at
    // the bottom of the frame's window when that is a main window. FALSE
    // when it exists already.
    BOOL Create(LPCSTR title, CFrameWnd* frame);
    CLogEdit* GetLogEdit() const { return m_edit.get(); }

    // The bar shows no command states.
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override { }

private:
    std::unique_ptr<CLogEdit> m_edit;
};
