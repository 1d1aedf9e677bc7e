// Chooses an item of the next real popup menu with the keys a user presses:
// the popup that opens while the object lives (and each sub-menu on the way
// to the item) is Qt's own, so every signal of a real choice fires. Tests
// that use it clear the popup hook of the test program first.
#pragma once

#include "platform/afx/Menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

class CPopupKeys
{
public:
    // `command` 0 closes the popup with Esc.
    explicit CPopupKeys(UINT command)
        : CPopupKeys(command == 0 ? Wanted() : [command](const QAction* action) {
            return GetActionCommandId(action) == command;
        })
    {
    }
    // The first item `wanted` takes; an empty function closes with Esc.
    explicit CPopupKeys(std::function<bool(const QAction*)> wanted)
        : m_wanted(std::move(wanted))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    CPopupKeys(const CPopupKeys&) = delete;
    CPopupKeys& operator=(const CPopupKeys&) = delete;

    // The item was found and Enter pressed on it (or Esc pressed).
    bool Done() const { return m_done; }

private:
    using Wanted = std::function<bool(const QAction*)>;

    bool Holds(QMenu* menu) const
    {
        for (QAction* action : menu->actions()) {
            if (action->menu() ? Holds(action->menu()) : m_wanted(action))
                return true;
        }
        return false;
    }

    void Poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || menu == m_opened)
            return;
        if (!m_wanted) {
            Press(menu, Qt::Key_Escape);
            return;
        }
        for (QAction* action : menu->actions()) {
            if (!action->menu() && !action->isSeparator() && m_wanted(action)) {
                menu->setActiveAction(action);
                Press(menu, Qt::Key_Return);
                return;
            }
            if (action->menu() && Holds(action->menu())) {
                // The arrow opens the sub-menu, which is polled next.
                m_opened = menu;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Right);
                return;
            }
        }
    }

    void Press(QMenu* menu, Qt::Key key)
    {
        m_timer.stop();
        m_done = true;
        QTest::keyClick(menu, key);
    }

    Wanted m_wanted;
    QTimer m_timer;
    QPointer<QMenu> m_opened;
    bool m_done = false;
};
