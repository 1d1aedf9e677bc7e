// Loaded into the built editor by the start-up benchmark (LD_PRELOAD), which
// leaves the program itself as it ships: once the program has painted its
// window and its event loop has nothing left to do (the window has settled:
// the layouts and paints the first paint sets off are done, and so is the
// idle pass that updates the commands' states), the probe writes the
// monotonic clock's nanoseconds and the process's processor time so far to
// the file descriptor the benchmark names in QUIBEL_STARTUP_PROBE_FD, and
// quits the event loop, as closing the window would end the program.
//
// Qt calls the hook of its table for object tools (the one debuggers attach
// to) when the application object is made; the probe watches from there.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {

// The slot of Qt's hook table called when the application object is made.
constexpr int kStartupHook = 5;

std::int64_t Nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class CSettleProbe : public QObject
{
public:
    explicit CSettleProbe(int descriptor)
        : QObject(QCoreApplication::instance())
        , m_descriptor(descriptor)
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { OnIdle(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    // The event loop is about to wait: nothing is posted, no timer is due.
    void OnIdle()
    {
        if (!m_painted || m_descriptor < 0)
            return;
        const std::int64_t times[2]
            = {Nanoseconds(CLOCK_MONOTONIC), Nanoseconds(CLOCK_PROCESS_CPUTIME_ID)};
        if (write(m_descriptor, times, sizeof times) != sizeof times)
            std::abort();
        close(m_descriptor);
        m_descriptor = -1;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }

    int m_descriptor;
    bool m_painted = false;
};

void Install()
{
    const char* descriptor = std::getenv("QUIBEL_STARTUP_PROBE_FD");
    if (descriptor && *descriptor)
        new CSettleProbe(std::atoi(descriptor));
}

struct CHookInstaller
{
    CHookInstaller() { qtHookData[kStartupHook] = reinterpret_cast<quintptr>(&Install); }
} g_hookInstaller;

} // namespace
