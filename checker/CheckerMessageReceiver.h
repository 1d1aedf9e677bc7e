// The hidden window of a check run through which its worker threads reach the
// user-interface thread: each registered message of the run becomes one call
// of the run driver there.
#pragma once

#include "platform/WinTypes.h"
#include "platform/window/Wnd.h"

// What the run driver does on the user-interface thread for each message of
// CCheckerConfig.
class CCheckerEventReceiver
{
public:
    virtual ~CCheckerEventReceiver() = default;
    virtual void OnCheckStarted(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnCheckProgressed(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnCheckFinished(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnCheckerFinished(WPARAM wParam, LPARAM lParam) = 0;
};

class CCheckerMessageReceiver : public CWnd
{
public:
    // Creates the window on the calling thread.
    explicit CCheckerMessageReceiver(CCheckerEventReceiver* receiver);
    // Messages still queued for the window are dropped, and a worker still
    // waiting to deliver one is released.
    ~CCheckerMessageReceiver() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CCheckerEventReceiver* m_receiver;
};
