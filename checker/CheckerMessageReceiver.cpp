/*
 * Turns the run's registered messages, delivered on the thread that created the window, into calls
 * on the event receiver.
 */
#include "checker/CheckerMessageReceiver.h"

#include "checker/CheckerConfig.h"

CCheckerMessageReceiver::CCheckerMessageReceiver(CCheckerEventReceiver* receiver)
    : m_receiver(receiver)
{
    CreateMessageWindow(this);
}

CCheckerMessageReceiver::~CCheckerMessageReceiver()
{
    DestroyWindow();
}

LRESULT CCheckerMessageReceiver::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message numbers are only known at run time, so an if chain takes the place of a switch;
    // any other message gets the default handling.
    if (message == CCheckerConfig::WM_CHECKSTARTED)
        m_receiver->OnCheckStarted(wParam, lParam);
    else if (message == CCheckerConfig::WM_CHECKPROGRESSED)
        m_receiver->OnCheckProgressed(wParam, lParam);
    else if (message == CCheckerConfig::WM_CHECKFINISHED)
        m_receiver->OnCheckFinished(wParam, lParam);
    else if (message == CCheckerConfig::WM_CHECKERFINISHED)
        m_receiver->OnCheckerFinished(wParam, lParam);
    else
        return CWnd::WindowProc(message, wParam, lParam);
    return 0;
}
