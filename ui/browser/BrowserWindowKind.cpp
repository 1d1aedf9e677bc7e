#include "ui/browser/BrowserWindowKind.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

void PrepareWindowForBrowserPane(QWidget* window)
{
    // The program shares its drawing contexts, so the shared context tells
    // whether the display draws with OpenGL at all.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!window || !shared || !shared->isValid())
        return;
    // A hidden OpenGL child is what Qt reads when it chooses a window's
    // kind; it never shows, nor draws.
    auto* marker = new QOpenGLWidget(window);
    marker->setObjectName("BrowserWindowKind");
    marker->setGeometry(0, 0, 1, 1);
    marker->hide();
}
