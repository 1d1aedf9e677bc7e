#include "ui/browser/BrowserWindowKind.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>

void PrepareWindowForBrowserPane(QWidget* window)
{
    // The program shares its drawing contexts, so the shared context tells
    // whether the display draws with OpenGL at all.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!window || !shared || !shared->isValid())
        return;
    // Only the desktop's platforms draw a widget's OpenGL into its window.
    // Elsewhere (the offscreen platform where a display lends it OpenGL)
    // Qt takes the child without a way to draw it, and the window's first
    // paint crashes.
    const QString platform = QGuiApplication::platformName();
    if (platform != "xcb" && !platform.startsWith("wayland") && platform != "eglfs")
        return;
    // A hidden OpenGL child is what Qt reads when it chooses a window's
    // kind; it never shows, nor draws.
    auto* marker = new QOpenGLWidget(window);
    marker->setObjectName("BrowserWindowKind");
    marker->setGeometry(0, 0, 1, 1);
    marker->hide();
}
