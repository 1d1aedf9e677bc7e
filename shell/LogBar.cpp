/*
 * Builds the log bar as a dock widget attached to the frame, holding the log edit control. When
 * the frame is a main window, the bar docks at the bottom with a starting height.
 */
#include "shell/LogBar.h"

#include "platform/afx/FrameWnd.h"
#include "platform/text/QtText.h"
#include "platform/ui/Fonts.h"

#include <QMainWindow>
#include <QPlainTextEdit>

namespace {

// A fifth of the height of the bar's default rectangle (100 to 480).
constexpr int kDefaultHeight = 76;

} // namespace

CQbLogBar::CQbLogBar() = default;

CQbLogBar::~CQbLogBar()
{
    // The explicit reset destroys the edit control before the dock widget's base classes are torn
    // down.
    m_edit.reset();
}

BOOL CQbLogBar::Create(LPCSTR title, CFrameWnd* frame)
{
    // If Attach fails, nothing has been changed yet.
    if (!Attach(frame, kId, "AfxControlBar"))
        return FALSE;
    setWindowTitle(ToQString(title));
    // The docking layout is stored by object name.
    setObjectName(QStringLiteral("LogBar"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
        | QDockWidget::DockWidgetFloatable);
    m_edit = std::make_unique<CLogEdit>(this, kId);
    m_edit->GetWidget()->setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    setWidget(m_edit->GetWidget());
    if (auto* window = qobject_cast<QMainWindow*>(frame->GetWindowWidget())) {
        window->addDockWidget(Qt::BottomDockWidgetArea, this);
        // Only sets the starting height of the bottom dock area.
        window->resizeDocks({this}, {kDefaultHeight}, Qt::Vertical);
    }
    return TRUE;
}
