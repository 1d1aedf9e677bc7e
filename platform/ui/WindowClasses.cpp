#include "platform/ui/WindowClasses.h"

#include "platform/window/Wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

namespace {

// The window object of a widget that has none of its own. A child of the
// widget, so it goes (and its handle with it) when the widget goes.
class CWidgetHandle : public QObject, public CWnd
{
public:
    explicit CWidgetHandle(QWidget* widget)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(QStringLiteral("quibel-widget-handle"));
        CreateWindowHandle(WindowClassNameOf(widget));
    }
    QWidget* GetWindowWidget() const override { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

} // namespace

const char* WindowClassNameOf(const QWidget* widget)
{
    if (!widget)
        return "";
    // Order matters: a tree view is an item view with a header, a combo box
    // holds a line edit.
    if (qobject_cast<const QMdiArea*>(widget))
        return "MDIClient";
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTextEdit*>(widget))
        return "Edit";
    if (qobject_cast<const QComboBox*>(widget))
        return "ComboBox";
    if (qobject_cast<const QAbstractButton*>(widget))
        return "Button";
    if (qobject_cast<const QLabel*>(widget))
        return "Static";
    if (qobject_cast<const QHeaderView*>(widget))
        return "SysHeader32";
    if (qobject_cast<const QTreeView*>(widget)) {
        // A tree view with columns and no branches is the report list.
        auto* tree = static_cast<const QTreeView*>(widget);
        return tree->rootIsDecorated() ? "SysTreeView32" : "SysListView32";
    }
    if (qobject_cast<const QListView*>(widget))
        return "SysListView32";
    if (qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QTabBar*>(widget))
        return "SysTabControl32";
    if (qobject_cast<const QToolBar*>(widget))
        return "ToolbarWindow32";
    if (qobject_cast<const QStatusBar*>(widget))
        return "msctls_statusbar32";
    if (qobject_cast<const QProgressBar*>(widget))
        return "msctls_progress32";
    if (qobject_cast<const QDialog*>(widget))
        return "#32770";
    return "QWidget";
}

HWND GetWidgetHandle(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (auto* window = dynamic_cast<CWnd*>(widget))
        return window->GetSafeHwnd();
    auto* handle = widget->findChild<CWidgetHandle*>(
        QStringLiteral("quibel-widget-handle"), Qt::FindDirectChildrenOnly);
    if (!handle)
        handle = new CWidgetHandle(widget);
    return handle->GetSafeHwnd();
}

QWidget* GetHandleWidget(HWND window)
{
    CWnd* object = CWnd::FromHandle(window);
    return object ? object->GetWindowWidget() : nullptr;
}

namespace {

const char* const kControlIdProperty = "quibelControlId";

} // namespace

void SetDlgCtrlID(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int GetDlgCtrlID(const QWidget* control)
{
    return control ? control->property(kControlIdProperty).toInt() : 0;
}
