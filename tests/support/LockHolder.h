// A lock that another process holds on a file or folder, for tests of
// writers that must never wait on a lock someone else can take.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

// Another process, which opened the file or folder while it was open to it,
// holds a lock on it (flock) until this goes or releases it.
class CLockHolder
{
public:
    explicit CLockHolder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(m_release[1]);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            char byte = 'r';
            if (write(ready[1], &byte, 1) != 1)
                _exit(2);
            // Holds the lock until the test is done with it.
            if (read(m_release[0], &byte, 1) < 0)
                _exit(3);
            _exit(0);
        }
        close(ready[1]);
        close(m_release[0]);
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
        if (m_release[1] >= 0) {
            close(m_release[1]);
            m_release[1] = -1;
        }
        if (m_child > 0) {
            int status = 0;
            waitpid(m_child, &status, 0);
            m_child = -1;
        }
    }

private:
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};

} // namespace testenv
