// A progress bar inside a pane of the main window's status bar, after a text
// label: the run progress of link checks and page saves. While it exists the
// pane shows the label; when it goes the pane gets its earlier text back
// (pane 0 the idle text "レディ").
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "platform/window/WinGdiTypes.h"

#include <QPointer>
#include <QRect>

#include <memory>

class CStatusBar;
class QObject;
class QProgressBar;

class CProgressBar
{
public:
    CProgressBar();
    // Also creates the bar.
    CProgressBar(LPCSTR label, int size, int maximum = 100, BOOL smooth = FALSE, int pane = 0);
    // Hides the bar, gives the pane its text back and destroys the bar.
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    // FALSE when the thread's main window has no status bar or the bar
    // exists already. `size` is the bar's share (percent) of the pane's width
    // after the label.
    BOOL Create(LPCSTR label, int size, int maximum = 100, BOOL smooth = FALSE, int pane = 0);

    // Each makes the bar visible first and returns the previous position
    // (the previous step for SetStep); 0 without a bar.
    int SetPos(int position);
    int OffsetPos(int delta);
    int StepIt();
    int SetStep(int step);
    // FALSE without a bar.
    BOOL SetRange(int lower, int upper, int step = 1);
    void SetSize(int percent);
    void SetText(LPCSTR label);
    // The previous colour; CLR_DEFAULT without a bar or for the control's own.
    COLORREF SetBarColour(COLORREF colour);
    COLORREF SetBkColour(COLORREF colour);

    // The control; null when there is none.
    QProgressBar* GetControl() const { return m_control; }

private:
    // Lays the bar over its pane after the label; moves it only when the
    // place changed.
    void Place();
    int CurrentPos() const;

    QPointer<QProgressBar> m_control;
    // Null once the status bar is gone.
    QPointer<CStatusBar> m_statusBar;
    std::unique_ptr<QObject> m_watcher;
    int m_size = 100;
    int m_pane = 0;
    int m_step = 1;
    CString m_label;
    CString m_savedPaneText;
    QRect m_lastRect;
    COLORREF m_barColour = CLR_DEFAULT;
    COLORREF m_bkColour = CLR_DEFAULT;
    bool m_placing = false;
};
