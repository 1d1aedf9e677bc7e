// Runs the calling thread's Qt event loop until a condition holds, so tests
// wait for queued messages by what happened, not by sleeping.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>

namespace testenv {

// False when the condition still fails after `timeoutMs` (a generous bound
// that only a fault reaches). The thread sleeps in the event loop between
// events; a short timer wakes it now and then for conditions that no event
// announces, such as a flag a worker sets. (The form of processEvents with a
// time limit never waits for an event and would keep a core busy.)
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Handles what is queued now and whatever arrives for `milliseconds`.
inline void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// Runs the event loop until a pass of it finds nothing to do: what is
// posted or due now is handled, and what that posts in turn (a paint a
// layout asks for, a layout a shown scroll bar asks for). False when the loop
// never fell idle within `timeoutMs`. Unlike waiting a while, it cannot end
// before a slow machine has done the work, nor let it come later.
inline bool PumpUntilIdle(int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (!deadline.hasExpired()) {
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return true;
    }
    return false;
}

// Handles every event posted to this thread before the call, and waits for
// nothing else: once it returns, nothing queued so far is still to come.
inline bool PumpPosted()
{
    QObject marker;
    bool reached = false;
    QMetaObject::invokeMethod(
        &marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    return PumpUntil([&reached] { return reached; });
}

} // namespace testenv
