// Internal to the platform library: the place of one process-wide hook (a
// test's script for a dialog, an injected write failure). A test's thread may
// set it while another thread calls it; the caller takes a copy and calls it
// outside the lock, so a hook may itself set another.
#pragma once

#include <mutex>
#include <utility>

template <class Function> class CHookSlot
{
public:
    // Installs `hook` (empty for none) and returns the one it replaces.
    Function Set(Function hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_hook, hook);
        return hook;
    }
    // The installed hook; empty when there is none.
    Function Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hook;
    }

private:
    mutable std::mutex m_mutex;
    Function m_hook;
};
