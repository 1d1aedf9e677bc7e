/*
 * Splits Windows command lines into arguments, and starts, waits for and releases child processes
 * through posix_spawn rather than a shell. Start converts the program name to its file-system form
 * and the other arguments to UTF-8, then hands them to StartNative. m_pid records the started
 * child and is cleared by Wait or Detach, so one object runs one child at a time. Wait reaps the
 * child, either by blocking or, on the Qt user-interface thread, by polling from a nested event
 * loop. Detach hands reaping to a background thread.
 */
#include "platform/process/Process.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The exit status of a normal exit, or 128 plus the signal number for a killed process (signal 9
// gives 137); any other status gives 0.
DWORD ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128 + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

} // namespace

std::vector<CString> CommandLineToArguments(const char* commandLine)
{
    std::vector<CString> arguments;
    std::string text = commandLine ? commandLine : "";
    std::size_t i = 0;
    // Every step advances by a whole character, so the second byte of a double-byte character is
    // never read as a blank, quote or backslash.
    auto charLength
        = [&](std::size_t pos) { return Cp932CharLength(text.data() + pos, text.size() - pos); };

    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Blank or empty input gives no arguments, not even an empty program name.
    if (i >= text.size())
        return arguments;

    // The program: quoted up to the next quote, or up to the first blank;
    // backslashes mean nothing here.
    std::string program;
    if (text[i] == '"') {
        ++i;
        while (i < text.size() && text[i] != '"') {
            std::size_t n = charLength(i);
            program.append(text, i, n);
            i += n;
        }
        // An unclosed quote takes the program name to the end of the line.
        if (i < text.size())
            ++i;
    } else {
        while (i < text.size() && !IsBlank(text[i])) {
            std::size_t n = charLength(i);
            program.append(text, i, n);
            i += n;
        }
    }
    arguments.push_back(CString(program));

    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::string argument;
        bool quoted = false;
        // quoted starts false for each argument, and while it is set, blanks belong to the
        // argument; for example, the text a"b c"d gives the one argument ab cd.
        while (i < text.size() && (quoted || !IsBlank(text[i]))) {
            std::size_t n = charLength(i);
            // A double-byte character is copied whole.
            if (n == 2) {
                argument.append(text, i, 2);
                i += 2;
                continue;
            }
            if (text[i] == '\\') {
                std::size_t backslashes = 0;
                while (i < text.size() && text[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                // Three backslashes before a quote give one backslash and a literal quote. Four
                // give two backslashes, and the quote is left for the next pass, where it toggles
                // quoting.
                if (i < text.size() && text[i] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument.push_back('"');
                        ++i;
                    }
                } else {
                    // Backslashes that are not followed by a quote are kept as they are.
                    argument.append(backslashes, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                // "" inside quotes is one literal quote.
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument.push_back(text[i]);
            ++i;
        }
        arguments.push_back(CString(argument));
    }
    return arguments;
}

CChildProcess::~CChildProcess()
{
    Detach();
}

BOOL CChildProcess::Start(const std::vector<CString>& arguments)
{
    std::vector<std::string> texts;
    // Only the program name becomes a file-system path; the other arguments are texts for the
    // program.
    for (std::size_t k = 0; k < arguments.size(); ++k)
        texts.push_back(
            k == 0 ? ToFileSystemPath(arguments[k].Str()) : Cp932ToUtf8(arguments[k].Str()));
    return StartNative(texts);
}

BOOL CChildProcess::StartNative(const std::vector<std::string>& arguments)
{
    // A second start before Wait or Detach is refused, since m_pid holds only one child.
    if (m_pid > 0) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    if (arguments.empty() || arguments[0].empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (arguments[0][0] == '-') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // argv needs writable char pointers, so the strings are copied, and these copies stay alive
    // until the spawn call returns.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard input, output and error reach the started program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // An empty mask, applied through POSIX_SPAWN_SETSIGMASK, keeps the child from inheriting
    // signals that this thread blocks.
    posix_spawnattr_setsigmask(&attributes, &signals);
    // A signal this process ignores (a broken pipe) is the program's own again.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // A name without '/' is searched on PATH by posix_spawnp. A path is used as given and is also
    // passed to ErrorFromErrno when building the error.
    bool searchPath = texts[0].find('/') == std::string::npos;
    int error = searchPath
        ? posix_spawnp(&pid, texts[0].c_str(), &actions, &attributes, argv.data(), environ)
        : posix_spawn(&pid, texts[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(ErrorFromErrno(error, searchPath ? std::string() : texts[0]));
        return FALSE;
    }
    m_pid = pid;
    return TRUE;
}

BOOL CChildProcess::Wait(DWORD* exitCode)
{
    if (m_pid <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int status = 0;
    pid_t pid = m_pid;
    // True once the process has ended (or cannot be waited for any more).
    auto reaped = [&](int flags) {
        pid_t result;
        do {
            result = waitpid(pid, &status, flags);
        } while (result < 0 && errno == EINTR);
        return result != 0;
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Only the thread that owns the application polls; other threads, and programs without a
    // QCoreApplication, block in waitpid.
    if (app && QThread::currentThread() == app->thread()) {
        // The user-interface thread keeps its windows painted while it waits.
        if (!reaped(WNOHANG)) {
            QEventLoop loop;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                if (reaped(WNOHANG))
                    loop.quit();
            });
            // Polls every 10 milliseconds. User input events are not processed until the loop
            // quits.
            timer.start(10);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    } else {
        reaped(0);
    }
    // Cleared in every case, so the object can start another child.
    m_pid = 0;
    if (exitCode)
        *exitCode = ExitCodeOf(status);
    return TRUE;
}

void CChildProcess::Detach()
{
    if (m_pid <= 0)
        return;
    pid_t pid = m_pid;
    m_pid = 0;
    // The thread captures only the pid, so it may outlive this object. It blocks until the child
    // ends and reaps it so that no zombie remains.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}
