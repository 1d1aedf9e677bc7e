/*
 * Sets Qt's override cursor only from a GUI application's own thread, and records that in shown so
 * the destructor restores only what it set.
 */
#include "platform/window/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

CWaitCursor::CWaitCursor()
{
    QCoreApplication* application = QGuiApplication::instance();
    if (!qobject_cast<QGuiApplication*>(application)
        || QThread::currentThread() != application->thread())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown = true;
}

CWaitCursor::~CWaitCursor()
{
    if (shown)
        QGuiApplication::restoreOverrideCursor();
}
