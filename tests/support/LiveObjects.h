// Every Qt object alive in the process, counted through Qt's own hooks for
// object tools (the exported hook table that debuggers attach to): the
// windows the platform makes are Qt objects, and so are timers' owners,
// event filters and widgets, so what a start of the editor leaves behind
// shows here whatever its kind.
#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>

// Qt's table of hooks (QHooks in its private headers): slot 3 is called with
// each object made, slot 4 with each object destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace testenv {

class CLiveObjects
{
public:
    CLiveObjects()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Instance() = this;
        m_previousAdd = qtHookData[kAddObject];
        m_previousRemove = qtHookData[kRemoveObject];
        qtHookData[kAddObject] = reinterpret_cast<quintptr>(&Added);
        qtHookData[kRemoveObject] = reinterpret_cast<quintptr>(&Removed);
    }
    ~CLiveObjects()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        qtHookData[kAddObject] = m_previousAdd;
        qtHookData[kRemoveObject] = m_previousRemove;
        Instance() = nullptr;
    }
    CLiveObjects(const CLiveObjects&) = delete;
    CLiveObjects& operator=(const CLiveObjects&) = delete;

    // What is alive now that was made while the census ran, of the calling
    // thread.
    struct Count
    {
        std::size_t objects = 0;
        // Timers registered on those objects (QObject::startTimer, QTimer).
        std::size_t timers = 0;
        // Objects by class name, for a message that names what grew.
        std::map<std::string, std::size_t> byClass;
    };

    // On the thread that owns the objects counted.
    Count Take() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Count count;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (QObject* object : m_live) {
            // The thread pool's workers come and go with their idle expiry,
            // whatever the editor does, and so do the objects they own.
            if (qobject_cast<QThread*>(object) || object->thread() != QThread::currentThread())
                continue;
            ++count.objects;
            ++count.byClass[object->metaObject()->className()];
            if (dispatcher)
                count.timers
                    += static_cast<std::size_t>(dispatcher->registeredTimers(object).size());
        }
        return count;
    }

private:
    static constexpr int kAddObject = 3;
    static constexpr int kRemoveObject = 4;

    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static CLiveObjects*& Instance()
    {
        static CLiveObjects* instance = nullptr;
        return instance;
    }
    static void Added(QObject* object)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Instance())
            Instance()->m_live.insert(object);
    }
    static void Removed(QObject* object)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Instance())
            Instance()->m_live.erase(object);
    }

    std::set<QObject*> m_live;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

} // namespace testenv
