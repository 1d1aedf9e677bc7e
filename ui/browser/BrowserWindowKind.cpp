#include "ui/browser/BrowserWindowKind.h"

#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWindow>

namespace {

constexpr char kMarkerName[] = "BrowserWindowKind";

// Qt makes a shown window anew when the engine's view joins it. The widget
// keeps its state, but the new native window starts in the normal one: the
// desktop would show a window that is no longer maximised, say. Once it is
// made, and before it shows, it is given the widget's state, so that the
// window manager takes it in that state rather than changes it after a
// first look at the normal one. Goes with it.
class CStateKeeper : public QObject
{
public:
    explicit CStateKeeper(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The native window goes (no handle is left), then comes anew.
        if (watched != m_window || event->type() != QEvent::WinIdChange)
            return false;
        if (!m_window->windowHandle()) {
            m_remade = true;
        } else if (m_remade) {
            m_window->removeEventFilter(this);
            QWindow* handle = m_window->windowHandle();
            if (handle->windowStates() != m_window->windowState())
                handle->setWindowStates(m_window->windowState());
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_remade = false;
};

} // namespace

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
    if (window->findChild<QOpenGLWidget*>(kMarkerName, Qt::FindDirectChildrenOnly))
        return;
    if (window->isVisible())
        new CStateKeeper(window);
    // A hidden OpenGL child is what Qt reads when it chooses a window's
    // kind; it never shows, nor draws.
    auto* marker = new QOpenGLWidget(window);
    marker->setObjectName(kMarkerName);
    marker->setGeometry(0, 0, 1, 1);
    marker->hide();
}
