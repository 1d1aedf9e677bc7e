/*
 * Keeps one last-error value per thread, starting at ERROR_SUCCESS.
 */
#include "platform/errors/WinError.h"

namespace {
thread_local DWORD g_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return g_lastError;
}

void SetLastError(DWORD error)
{
    g_lastError = error;
}
