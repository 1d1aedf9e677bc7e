// Between processes: the named mutex as a lock file, and windows that other
// processes of the same user find, message, raise and restore over their
// sockets, while stale endpoints go and other users are refused.
#include "platform/ipc/WindowEndpoints.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/WindowWire.h"
#include "platform/threads/WinSync.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "support/EventPump.h"
#include "support/PlantedIpcFolder.h"
#include "support/RecordingWindow.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace quibel_platform;

namespace {

constexpr UINT WM_FINDEDITOR = 0x84B0;
constexpr UINT WM_TEST_POSTED = WM_APP + 1;
constexpr UINT WM_TEST_REFUSED = WM_APP + 2;
constexpr UINT WM_TEST_DESTROY = WM_APP + 3;

// The peer program in one of its modes, ended when the test ends.
class CPeer
{
public:
    explicit CPeer(const QStringList& arguments)
    {
        m_process.start(QString::fromLocal8Bit(QUIBEL_PEER_PROGRAM), arguments);
    }
    ~CPeer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    // The next line the peer prints; empty when none comes in time.
    std::string ReadLine()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > 10000 || !m_process.waitForReadyRead(1000)) {
                if (timer.elapsed() > 10000 || m_process.state() == QProcess::NotRunning)
                    return std::string();
            }
        }
        return m_process.readLine().trimmed().toStdString();
    }
    bool Ready() { return ReadLine() == "ready"; }
    void Write(const char* text) { m_process.write(text); }
    void CloseInput() { m_process.closeWriteChannel(); }
    qint64 Pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

struct EnumerateResult
{
    std::vector<HWND> windows;
};

BOOL CollectWindow(HWND window, LPARAM parameter)
{
    reinterpret_cast<EnumerateResult*>(parameter)->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows()
{
    EnumerateResult result;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&result));
    return result.windows;
}

// The windows of another process, in enumeration order.
std::vector<HWND> ForeignWindows(qint64 pid)
{
    std::vector<HWND> found;
    for (HWND window : TopLevelWindows()) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == static_cast<DWORD>(pid))
            found.push_back(window);
    }
    return found;
}

std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    std::string folder = GetIpcFolder();
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory))
            names.push_back(entry->d_name);
        closedir(directory);
    }
    return names;
}

// The endpoint file of a window of this process.
std::string EndpointOf(HWND window)
{
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%llx.sock", static_cast<int>(getpid()),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    for (const std::string& name : FolderNames()) {
        if (name.size() > std::strlen(suffix)
            && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return GetIpcFolder() + "/" + name;
    }
    return std::string();
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// In a forked child: another user for the peer credentials of sockets, while
// the files stay reachable (the file-system user stays root).
void BecomeNobodyKeepingFiles()
{
    if (setresuid(65534, 65534, 0) != 0)
        _exit(10);
    setfsuid(0);
}

// Sends `request` to the endpoint file from another thread, as another
// process would, while this thread serves the endpoint; false when no whole
// reply came.
bool RequestThroughSocket(
    const std::string& path, const WindowRequestHeader& request, WindowReplyHeader* reply)
{
    std::atomic<bool> done {false};
    bool replied = false;
    std::thread client([&] {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        timeval wait {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        replied = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && send(fd, &request, sizeof request, MSG_NOSIGNAL)
                == static_cast<ssize_t>(sizeof request)
            && recv(fd, reply, sizeof *reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof *reply);
        close(fd);
        done = true;
    });
    bool finished = testenv::PumpUntil([&] { return done.load(); });
    client.join();
    return finished && replied;
}

} // namespace

TEST(NamedMutexTest, OneOwnerAcrossProcesses)
{
    const char* name = "Quibel/Test mutex";
    HANDLE mine = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE again = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The name cannot lead outside the folder.
    EXPECT_NE(std::find(FolderNames().begin(), FolderNames().end(),
                  std::string("mutex-Quibel%2FTest%20mutex.lock")),
        FolderNames().end());

    {
        CPeer peer({QStringLiteral("mutex"), QString::fromLatin1(name)});
        EXPECT_EQ(peer.ReadLine(), "owned 0 error 183");
        EXPECT_TRUE(peer.Ready());
    }
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_FALSE(ReleaseMutex(again));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_TRUE(CloseHandle(mine));
    EXPECT_TRUE(CloseHandle(again));

    CPeer owner({QStringLiteral("mutex"), QString::fromLatin1(name)});
    EXPECT_EQ(owner.ReadLine(), "owned 1 error 0");
    ASSERT_TRUE(owner.Ready());
    HANDLE waiting = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_TIMEOUT);
    // The other process ends: the mutex is free here.
    owner.CloseInput();
    QElapsedTimer timer;
    timer.start();
    DWORD result = WAIT_TIMEOUT;
    while (result == WAIT_TIMEOUT && timer.elapsed() < 10000)
        result = WaitForSingleObject(waiting, 20);
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(waiting));
    CloseHandle(waiting);
}

TEST(NamedMutexTest, AFolderTakenByAnotherUserLeavesTheLockInAPrivateOne)
{
    testenv::CPlantedIpcFolder planted;
    ASSERT_TRUE(planted.Planted());
    EXPECT_EQ(GetIpcFolder(), planted.Fallback());
    const char* name = "Quibel/Planted";
    HANDLE mine = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    {
        // Another process of the user finds it there.
        CPeer peer({QStringLiteral("mutex"), QString::fromLatin1(name)});
        EXPECT_EQ(peer.ReadLine(), "owned 0 error 183");
        EXPECT_TRUE(peer.Ready());
    }
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_TRUE(CloseHandle(mine));

    // With the fallback taken too, there is no lock to be had.
    ASSERT_TRUE(planted.PlantFallback());
    EXPECT_EQ(GetIpcFolder(), "");
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "Quibel/Nowhere"), nullptr);
}

TEST(WindowEndpointTest, ASecondProcessIsFoundAndGetsItsRequests)
{
    testenv::CRecordingWindow own;
    ASSERT_TRUE(PublishWindow(own.GetSafeHwnd()));
    CPeer peer({QStringLiteral("editor")});
    ASSERT_TRUE(peer.Ready());

    // Published windows come in the order they were published.
    std::vector<HWND> windows = TopLevelWindows();
    std::vector<HWND> theirs = ForeignWindows(peer.Pid());
    ASSERT_EQ(theirs.size(), 1u);
    HWND editor = theirs[0];
    auto ownAt = std::find(windows.begin(), windows.end(), own.GetSafeHwnd());
    auto editorAt = std::find(windows.begin(), windows.end(), editor);
    ASSERT_NE(ownAt, windows.end());
    EXPECT_LT(ownAt, editorAt);
    // The same window keeps its handle.
    EXPECT_EQ(ForeignWindows(peer.Pid()), theirs);

    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(
        editor, WM_FINDEDITOR, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &answer));
    EXPECT_EQ(answer, 1001u);
    EXPECT_TRUE(IsWindow(editor));
    char caption[32];
    EXPECT_GT(GetWindowTextA(editor, caption, sizeof caption), 0);
    EXPECT_STREQ(caption, "ピア");

    // The block has no zero at its end: exactly its bytes arrive.
    char data[] = {'T', 'I', 'T', 'L', 'E'};
    COPYDATASTRUCT block {2, sizeof data, data};
    EXPECT_EQ(SendMessage(editor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)), TRUE);
    EXPECT_EQ(peer.ReadLine(), "copydata 2 5449544c45");
    COPYDATASTRUCT empty {1, 0, nullptr};
    EXPECT_EQ(SendMessage(editor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), TRUE);
    EXPECT_EQ(peer.ReadLine(), "copydata 1");
    EXPECT_TRUE(PostMessage(editor, WM_TEST_POSTED, 7, -3));
    EXPECT_EQ(peer.ReadLine(), "posted 7 -3");

    // A message the peer does not admit never reaches its window.
    SetLastError(0);
    EXPECT_EQ(SendMessage(editor, WM_TEST_REFUSED, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WindowEndpointTest, AnotherEditorIsRaisedAndRestored)
{
    CPeer peer({QStringLiteral("editor"), QStringLiteral("minimized")});
    ASSERT_TRUE(peer.Ready());
    std::vector<HWND> theirs = ForeignWindows(peer.Pid());
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_TRUE(IsIconic(theirs[0]));
    EXPECT_TRUE(SetForegroundWindow(theirs[0]));
    ShowWindow(theirs[0], SW_RESTORE);
    EXPECT_FALSE(IsIconic(theirs[0]));
}

TEST(WindowEndpointTest, AHungWindowIsNotWaitedFor)
{
    CPeer peer({QStringLiteral("hang")});
    ASSERT_TRUE(peer.Ready());
    std::vector<HWND> theirs = ForeignWindows(peer.Pid());
    ASSERT_EQ(theirs.size(), 1u);
    DWORD_PTR answer = 0;
    EXPECT_FALSE(SendMessageTimeout(
        theirs[0], WM_FINDEDITOR, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &answer));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(answer, 0u);
    // The hung process takes no connection: once its queue is full a
    // request still ends at its time-out, and the window still exists.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(IsWindow(theirs[0]));
    EXPECT_FALSE(SendMessageTimeout(
        theirs[0], WM_FINDEDITOR, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &answer));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_TRUE(ForeignWindows(peer.Pid()).empty());
    peer.Write("release\n");
}

TEST(WindowEndpointTest, AWindowMayGoInsideTheRequestItHandles)
{
    // Sent and copied requests both run the window's handler, which
    // destroys the window and with it the endpoint that called it.
    for (UINT message : {WM_TEST_DESTROY, WM_COPYDATA}) {
        ChangeWindowMessageFilter(message, MSGFLT_ADD);
        testenv::CRecordingWindow window;
        window.handler = [&](UINT got, WPARAM, LPARAM) -> LRESULT {
            if (got == message)
                window.DestroyWindow();
            return 5;
        };
        HWND handle = window.GetSafeHwnd();
        ASSERT_TRUE(PublishWindow(handle));
        std::string path = EndpointOf(handle);
        ASSERT_FALSE(path.empty());
        const WindowRequestHeader request = MakeWindowRequest(WindowRequestKind::Send, message);
        WindowReplyHeader reply {};
        ASSERT_TRUE(RequestThroughSocket(path, request, &reply)) << message;
        EXPECT_EQ(reply.status, 0u);
        EXPECT_EQ(reply.result, message == WM_COPYDATA ? TRUE : 5);
        EXPECT_TRUE(testenv::PumpUntil([&] { return !IsWindow(handle); })) << message;
        EXPECT_FALSE(Exists(path));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChangeWindowMessageFilter(message, MSGFLT_REMOVE);
    }
}

// A window's socket shows under its endpoint's name only once it takes
// connections: another process looking for windows while one is being
// published would otherwise find a socket that refuses, take it for a dead
// process's and remove it, and the window could never be found.
TEST(WindowEndpointTest, AnEndpointShowsOnlyOnceItTakesConnections)
{
    const std::string ours = "." + std::to_string(getpid()) + ".";
    std::vector<std::string> refusing;
    int looked = 0;
    const EndpointBindHook previous = SetEndpointBindHookForTesting([&] {
        ++looked;
        DIR* folder = opendir(GetIpcFolder().c_str());
        ASSERT_NE(folder, nullptr);
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".sock") != 0
                || name.find(ours) == std::string::npos)
                continue;
            const std::string path = GetIpcFolder() + "/" + name;
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                && errno == ECONNREFUSED)
                refusing.push_back(name);
            close(fd);
        }
        closedir(folder);
    });
    testenv::CRecordingWindow window;
    const BOOL published = PublishWindow(window.GetSafeHwnd());
    SetEndpointBindHookForTesting(previous);
    ASSERT_TRUE(published);
    EXPECT_EQ(looked, 1);
    EXPECT_EQ(refusing, std::vector<std::string>());
    EXPECT_TRUE(Exists(EndpointOf(window.GetSafeHwnd())));
}

TEST(WindowEndpointTest, StaleEndpointsAreRemoved)
{
    // A process that died left its socket file behind.
    std::string stale = GetIpcFolder() + "/0000000000000001.999999.10010.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(Exists(stale));

    // A window of this process takes its endpoint with it.
    HWND gone;
    std::string own;
    {
        testenv::CRecordingWindow window;
        ASSERT_TRUE(PublishWindow(window.GetSafeHwnd()));
        gone = window.GetSafeHwnd();
        own = EndpointOf(gone);
        ASSERT_TRUE(Exists(own));
    }
    EXPECT_FALSE(Exists(own));

    // A process that died between binding its socket and publishing it left
    // the binding; a living process's binding is on its way and stays.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    auto binding = [](pid_t pid) {
        return GetIpcFolder() + "/0000000000000001." + std::to_string(pid) + ".10010.bind";
    };
    const std::string deadBinding = binding(child);
    const std::string liveBinding = binding(getppid());
    for (const std::string& path : {deadBinding, liveBinding})
        close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_TRUE(Exists(deadBinding) && Exists(liveBinding));

    std::vector<HWND> windows = TopLevelWindows();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), gone), windows.end());
    EXPECT_FALSE(Exists(stale));
    EXPECT_FALSE(Exists(deadBinding));
    EXPECT_TRUE(Exists(liveBinding));
    unlink(liveBinding.c_str());
}

TEST(WindowEndpointTest, AnotherUsersEndpointIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    std::string path = GetIpcFolder() + "/0000000000000002.1.10010.sock";
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(release[1]);
        BecomeNobodyKeepingFiles();
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(fd, 4) != 0)
            _exit(11);
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1)
            _exit(12);
        // Serves nothing; waits until the test is done.
        if (read(release[0], &byte, 1) < 0)
            _exit(13);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::vector<HWND> windows = TopLevelWindows();
    for (HWND window : windows) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        EXPECT_NE(process, 1u);
    }
    // Refused, not taken for stale.
    EXPECT_TRUE(Exists(path));
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(path.c_str());
    close(ready[0]);
}

TEST(WindowEndpointTest, ARequestFromAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    testenv::CRecordingWindow window;
    ChangeWindowMessageFilter(WM_TEST_POSTED, MSGFLT_ADD);
    ASSERT_TRUE(PublishWindow(window.GetSafeHwnd()));
    std::string path = EndpointOf(window.GetSafeHwnd());
    ASSERT_FALSE(path.empty());
    // A post of WM_TEST_POSTED.
    WindowRequestHeader request = MakeWindowRequest(WindowRequestKind::Post, WM_TEST_POSTED);
    request.wParam = 1;
    request.lParam = 2;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BecomeNobodyKeepingFiles();
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(11);
        if (send(fd, &request, sizeof request, MSG_NOSIGNAL)
            != static_cast<ssize_t>(sizeof request))
            _exit(0);
        char reply[64];
        // Refused: the connection closes without an answer.
        _exit(recv(fd, reply, sizeof reply, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_TRUE(testenv::PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Whatever the endpoint had posted before answering would be here now.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Count(WM_TEST_POSTED), 0u);
    WithdrawWindow(window.GetSafeHwnd());
}

namespace {

// Limits of a test's own, the earlier ones back when it ends.
class CScopedEndpointLimits
{
public:
    explicit CScopedEndpointLimits(const WindowEndpointLimits& limits)
        : m_saved(GetWindowEndpointLimits())
    {
        SetWindowEndpointLimits(limits);
    }
    ~CScopedEndpointLimits() { SetWindowEndpointLimits(m_saved); }
    CScopedEndpointLimits(const CScopedEndpointLimits&) = delete;
    CScopedEndpointLimits& operator=(const CScopedEndpointLimits&) = delete;

private:
    WindowEndpointLimits m_saved;
};

// A raw connection to an endpoint of this process, which the test serves
// by running the event loop.
class CRawClient
{
public:
    explicit CRawClient(const std::string& path, bool connectNow = true)
        : m_path(path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connectNow)
            Connect();
    }
    bool Connect()
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, m_path.c_str());
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        return m_connected;
    }
    ~CRawClient() { close(m_fd); }
    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;

    bool Connected() const { return m_connected; }
    bool Send(const void* data, std::size_t size)
    {
        return send(m_fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    // Takes what has arrived; true once the endpoint has closed its end.
    bool Closed()
    {
        char bytes[256];
        for (;;) {
            ssize_t got = recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got > 0) {
                m_answer.append(bytes, static_cast<std::size_t>(got));
                continue;
            }
            return got == 0 || (errno != EAGAIN && errno != EINTR);
        }
    }
    bool WaitClosed()
    {
        return testenv::PumpUntil([this] { return Closed(); });
    }
    // The status of the reply header received; -1 without one.
    long AnswerStatus() const
    {
        if (m_answer.size() < sizeof(WindowReplyHeader))
            return -1;
        WindowReplyHeader reply;
        std::memcpy(&reply, m_answer.data(), sizeof reply);
        return reply.status;
    }
    const std::string& Answer() const { return m_answer; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_connected = false;
    std::string m_answer;
};

// From a forked child, another process: sends `request` and gives the
// status of the reply, -1 when none came.
long StatusFromAnotherProcess(const std::string& path, const WindowRequestHeader& request)
{
    int result[2];
    if (pipe(result) != 0)
        return -2;
    pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        std::int64_t status = -1;
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        timeval wait {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        WindowReplyHeader reply {};
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            send(fd, &request, sizeof request, MSG_NOSIGNAL);
            if (recv(fd, &reply, sizeof reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof reply))
                status = reply.status;
        }
        _exit(write(result[1], &status, sizeof status) == sizeof status ? 0 : 1);
    }
    close(result[1]);
    int exitStatus = 0;
    const bool ended
        = testenv::PumpUntil([&] { return waitpid(child, &exitStatus, WNOHANG) == child; });
    std::int64_t status = -2;
    if (!ended || read(result[0], &status, sizeof status) != sizeof status)
        status = -2;
    close(result[0]);
    return static_cast<long>(status);
}

class EndpointLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PublishWindow(m_window.GetSafeHwnd()));
        m_path = EndpointOf(m_window.GetSafeHwnd());
        ASSERT_FALSE(m_path.empty());
    }
    void TearDown() override
    {
        WithdrawWindow(m_window.GetSafeHwnd());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static WindowRequestHeader Question()
    {
        return MakeWindowRequest(WindowRequestKind::IsIconic, 0);
    }

    // The status of the answer to a question asked on a connection of its
    // own; -1 when the question could not be sent or the connection did not
    // close.
    long StatusOfAQuestion() const
    {
        CRawClient client(m_path);
        const WindowRequestHeader question = Question();
        if (!client.Send(&question, sizeof question) || !client.WaitClosed())
            return -1;
        return client.AnswerStatus();
    }

    testenv::CRecordingWindow m_window;
    std::string m_path;
};

TEST_F(EndpointLimitsTest, ConnectionsAreLimitedPerProcessAndInAll)
{
    struct Case
    {
        const char* name;
        int perPeer;
        int all;
        long otherProcessStatus; // what another process gets meanwhile
    };
    const Case cases[] = {
        {"per process", 2, 10, 0},
        {"in all", 10, 2, ERROR_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowEndpointLimits limits;
        limits.connectionsPerPeer = c.perPeer;
        limits.connections = c.all;
        CScopedEndpointLimits scoped(limits);
        {
            // Two connections that send nothing are held; a third is
            // answered busy and closed at once.
            CRawClient first(m_path), second(m_path), third(m_path);
            ASSERT_TRUE(first.Connected() && second.Connected() && third.Connected());
            ASSERT_TRUE(third.WaitClosed());
            EXPECT_EQ(third.AnswerStatus(), static_cast<long>(ERROR_BUSY));
            EXPECT_FALSE(first.Closed());
            EXPECT_FALSE(second.Closed());
            EXPECT_EQ(StatusFromAnotherProcess(m_path, Question()), c.otherProcessStatus);
        }
        // The endpoint sees them go.
        ASSERT_TRUE(testenv::PumpUntilIdle());
    }
    // Closed connections count no more.
    EXPECT_EQ(StatusOfAQuestion(), 0);
}

TEST_F(EndpointLimitsTest, LookingWhetherAWindowIsThereTakesNoPlaceFromARequest)
{
    // Listing windows connects to each and closes at once; a process that
    // lists them again and again, faster than the endpoint is served, must
    // still get its requests through.
    WindowEndpointLimits limits;
    limits.connectionsPerPeer = 2;
    CScopedEndpointLimits scoped(limits);
    std::vector<std::unique_ptr<CRawClient>> looks;
    for (int i = 0; i < 10; ++i)
        looks.push_back(std::make_unique<CRawClient>(m_path));
    looks.clear();
    EXPECT_EQ(StatusOfAQuestion(), 0);
}

TEST_F(EndpointLimitsTest, IdleAndUnfinishedRequestsAreClosedUnanswered)
{
    WindowEndpointLimits limits;
    limits.idleTimeout = 500;
    limits.requestTimeout = 1500;
    CScopedEndpointLimits scoped(limits);
    WindowRequestHeader request = MakeWindowRequest(WindowRequestKind::Send, WM_COPYDATA);
    request.payloadLength = 100;
    std::string bytes(reinterpret_cast<const char*>(&request), sizeof request);
    bytes += std::string(100, 'x');

    CRawClient silent(m_path), halfHeader(m_path), trickle(m_path);
    ASSERT_TRUE(halfHeader.Send(bytes.data(), 10));
    // A byte now and then keeps a connection from being idle, not open.
    std::size_t sent = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(testenv::PumpUntil([&] {
        if (sent < bytes.size() && timer.elapsed() >= static_cast<qint64>(sent) * 50)
            trickle.Send(bytes.data() + sent++, 1);
        return silent.Closed() && halfHeader.Closed() && trickle.Closed();
    }));
    EXPECT_LT(sent, bytes.size());
    for (CRawClient* client : {&silent, &halfHeader, &trickle})
        EXPECT_EQ(client->Answer(), "");
}

TEST_F(EndpointLimitsTest, BlocksBeingReceivedAreLimitedTogether)
{
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    WindowEndpointLimits limits;
    limits.bufferedBytes = 1000;
    CScopedEndpointLimits scoped(limits);
    WindowRequestHeader request = MakeWindowRequest(WindowRequestKind::Send, WM_COPYDATA);
    request.payloadLength = 800;
    const std::string block(800, 'b');

    // Either of two blocks fits, not both: one of them is refused.
    CRawClient one(m_path), other(m_path);
    ASSERT_TRUE(one.Send(&request, sizeof request));
    ASSERT_TRUE(other.Send(&request, sizeof request));
    ASSERT_TRUE(testenv::PumpUntil([&] { return one.Closed() || other.Closed(); }));
    CRawClient& refused = one.Closed() ? one : other;
    CRawClient& taken = one.Closed() ? other : one;
    EXPECT_EQ(refused.AnswerStatus(), static_cast<long>(ERROR_BUSY));
    EXPECT_FALSE(taken.Closed());
    ASSERT_TRUE(taken.Send(block.data(), block.size()));
    ASSERT_TRUE(taken.WaitClosed());
    EXPECT_EQ(taken.AnswerStatus(), 0);
    EXPECT_TRUE(testenv::PumpUntil([&] { return m_window.Count(WM_COPYDATA) == 1; }));

    // Once handled, the room is free again; a block over the limit never fits.
    CRawClient next(m_path);
    ASSERT_TRUE(next.Send(&request, sizeof request) && next.Send(block.data(), block.size()));
    ASSERT_TRUE(next.WaitClosed());
    EXPECT_EQ(next.AnswerStatus(), 0);
    request.payloadLength = 1001;
    CRawClient large(m_path);
    ASSERT_TRUE(large.Send(&request, sizeof request));
    ASSERT_TRUE(large.WaitClosed());
    EXPECT_EQ(large.AnswerStatus(), static_cast<long>(ERROR_BUSY));
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_REMOVE);
}

TEST_F(EndpointLimitsTest, AtTheOpenFileLimitAPendingConnectionIsRefused)
{
    // A request served first: every step of serving has run once, so none
    // needs a descriptor of the test's tools (the sanitizers take one when
    // they first check a type) while there is none.
    ASSERT_EQ(StatusOfAQuestion(), 0);
    // A socket needs a descriptor of its own, taken before they run out.
    CRawClient pending(m_path, false);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY))
        filler.push_back(fd);
    const int exhausted = errno;
    // The endpoint cannot accept a descriptor; it must still take the
    // connection off its queue rather than be woken for it again and again.
    const bool connected = pending.Connect();
    const bool closed = connected && pending.WaitClosed();
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(exhausted, EMFILE);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(closed);
    EXPECT_EQ(pending.Answer(), "");

    // With descriptors back, requests are served again.
    EXPECT_EQ(StatusOfAQuestion(), 0);
}

} // namespace
