// What a widget looked like at each paint it received, as the test reads
// it: a view painted once where it settles shows one entry.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

namespace testenv {

template <typename Look> class CPaintRecorder : public QObject
{
public:
    CPaintRecorder(QWidget* widget, std::function<Look()> look)
        : m_widget(widget)
        , m_look(std::move(look))
    {
        widget->installEventFilter(this);
    }
    ~CPaintRecorder() override { m_widget->removeEventFilter(this); }

    std::vector<Look> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(m_look());
        return false;
    }

private:
    QWidget* m_widget;
    std::function<Look()> m_look;
};

} // namespace testenv
