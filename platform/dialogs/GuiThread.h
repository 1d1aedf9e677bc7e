// Internal to the platform library: running a dialog on the application's
// thread, where Qt requires its windows, from whichever thread asks.
#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QThread>

// Runs `show` on the widget application's thread: at once there, and from
// another thread blocked until it returns. FALSE, without running it, when
// there is no widget application to show anything in.
template <class Show> bool RunOnGuiThread(Show&& show)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !qobject_cast<QApplication*>(app))
        return false;
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    return true;
}
