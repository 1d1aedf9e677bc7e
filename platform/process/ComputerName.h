// The computer's name: the host name up to its first dot.
#pragma once

#include "platform/WinTypes.h"

// `size` holds the buffer's size in bytes; on success it receives the length
// of the name, when the buffer is too small the size needed (with the zero)
// and ERROR_BUFFER_OVERFLOW.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
