// The class library's drop target: registered on a window, it hands the
// drags that pass over it to OnDragEnter, OnDragOver, OnDragLeave and OnDrop,
// which by default are the window's own when the window is a view.
//
// Qt tells of a drag only when the cursor moves or a key changes; OLE asks a
// target again every few moments while the cursor rests, and the views'
// automatic scrolling and expanding wait for those repeated questions. So
// while a drag is over the window the target repeats the last drag-over every
// kRepeatInterval milliseconds.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/OleData.h"

#include <QPointer>

#include <memory>

class CWnd;
class QWidget;

// The key state of a drag (OLE's MK_* flags).
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
constexpr DWORD MK_ALT = 0x0020;

class COleDropTarget
{
public:
    static constexpr int kRepeatInterval = 50;

    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Takes the drags over the window's widget (a view's drop widget); FALSE
    // when the window has none or the target is registered already.
    BOOL Register(CWnd* window);
    void Revoke();

    // Points are in the coordinates of the widget that takes the drags. The
    // defaults ask the view; a window that is no view takes nothing.
    virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual void OnDragLeave(CWnd* window);
    virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point);

private:
    class CFilter;
    std::unique_ptr<CFilter> m_filter;
};
