/*
 * Reads the primary screen's size through Qt, returning 0 when the application is not a
 * QGuiApplication or has no screen.
 */
#include "platform/window/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>

int GetSystemMetrics(int index)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    switch (index) {
    case SM_CXSCREEN:
        return screen->geometry().width();
    case SM_CYSCREEN:
        return screen->geometry().height();
    default:
        return 0;
    }
}
