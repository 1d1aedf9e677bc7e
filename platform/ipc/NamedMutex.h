// Internal to the platform library: the named mutex of CreateMutex, a lock
// file in the per-user folder held with flock, so that it spans processes.
// In this process it is a recursive mutex owned by one thread; the file lock
// is held while some thread owns it. A wait for a mutex that another process
// holds ends at its time-out: the release there is not signalled here.
#pragma once

#include "platform/WinTypes.h"

// The handle of the named mutex (one object per name in this process), owned
// by the calling thread when `initialOwner` and no other process holds it.
// GetLastError is ERROR_ALREADY_EXISTS when this or another process had the
// mutex already, 0 otherwise. Null when the folder or file cannot be used.
HANDLE CreateNamedMutex(BOOL initialOwner, const char* name);
