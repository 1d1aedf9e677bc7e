// Acts on a modal window from inside its own event loop, once it is up. The
// window is looked for every 10 ms until a deadline, since a busy machine
// may open it late: a single timer that looked once would miss it and leave
// the test waiting on the window for good.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testenv {

// `act` gets each active modal window in turn and returns true once it has
// dealt with it (false: not the window it waits for). `timeoutMs` is a
// generous bound that only a fault reaches.
inline void WhenModalOpens(std::function<bool(QWidget* modal)> act, int timeoutMs = 30000)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool done = modal && act(modal);
        if (!done && clock->elapsed() <= timeoutMs)
            return;
        if (!done)
            ADD_FAILURE() << "no modal window came within " << timeoutMs << " ms";
        timer->stop();
        timer->deleteLater();
    });
    timer->start(10);
}

} // namespace testenv
