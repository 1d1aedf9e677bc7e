// Accelerator tables: data (platform/afx/ResourceTables.h) that a window
// turns into Qt shortcuts. A command may have several keys; a key that the
// window already uses is never given a second time (the first entry wins,
// as the system's translation finds the first match).
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/ResourceTables.h"

#include <QKeySequence>

#include <functional>
#include <vector>

class QWidget;

QUIBEL_DECLARE_HANDLE(HACCEL);

// A resource named by number, as the system's resource calls take it.
inline LPCSTR MAKEINTRESOURCE(UINT id)
{
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}

// Only tables named by number exist; null for a missing table.
HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
inline HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name)
{
    return LoadAcceleratorsA(module, name);
}
// Without a buffer the number of entries; otherwise the number copied.
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);

// The key of an entry; empty when the key has no Qt form.
QKeySequence AcceleratorKeySequence(const ACCEL& entry);

// Gives `window` one shortcut action per command of the table (replacing
// the ones an earlier call gave it), active while the window or any of its
// children has the focus; `run` gets the command when a key is pressed.
void InstallAccelerators(
    QWidget* window, const std::vector<ACCEL>& table, std::function<void(UINT)> run);
