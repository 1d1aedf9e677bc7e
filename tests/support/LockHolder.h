// A lock that another process holds on a file or folder, for tests of
// writers that must never wait on a lock someone else can take.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

// Another process, which opened the file or folder while it was open to it,
// holds a lock on it (flock) until this goes or releases it. It runs as the
// user `uid`, in the group of that number (0: as this process).
class CLockHolder
{
public:
    explicit CLockHolder(const std::string& path, uid_t uid = 0)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
                _exit(1);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            char byte = 'r';
            if (write(ready[1], &byte, 1) != 1)
                _exit(2);
            // Holds the lock until the test is done with it and ends this
            // process: a pipe to say so could stay open in other children.
            for (;;)
                pause();
        }
        close(ready[1]);
        char byte = 0;
        m_holding = m_child > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~CLockHolder() { Release(); }
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    bool Holding() const { return m_holding; }
    void Release()
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            int status = 0;
            waitpid(m_child, &status, 0);
            m_child = -1;
        }
    }

private:
    pid_t m_child = -1;
    bool m_holding = false;
};

} // namespace testenv
