/*
 * Keeps accelerator tables in one process-wide store keyed by handle values it makes up, and turns
 * a table into Qt actions on a window. Insert hands out each new handle under the store's mutex,
 * and the copy and destroy calls look handles up under the same mutex. AcceleratorKeySequence maps
 * one entry to a Qt key. InstallAccelerators builds on it: it groups a table's entries by command,
 * drops keys that are already taken, and hangs one action per command on a named child object,
 * which the next call deletes first.
 */
#include "platform/afx/Accelerators.h"

#include "platform/errors/WinError.h"
#include "platform/ui/VirtualKeys.h"

#include <QAction>
#include <QWidget>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace {

// All three fields are read and written only while the mutex is held.
struct AcceleratorTables
{
    std::mutex mutex;
    std::map<std::uintptr_t, std::vector<ACCEL>> tables;
    // Handles start at 0x40010 and grow by 2, so each is even, non-zero and above 0xFFFF, and a
    // destroyed handle's value is never handed out again.
    std::uintptr_t next = 0x40010;
};

AcceleratorTables& Tables()
{
    // The store is never deleted, so calls made during static destruction still find it.
    static auto* tables = new AcceleratorTables;
    return *tables;
}

HACCEL Insert(std::vector<ACCEL> table)
{
    AcceleratorTables& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Example: the first table gets 0x40010, the second 0x40012, whatever was destroyed in
    // between.
    std::uintptr_t value = tables.next;
    tables.next += 2;
    tables.tables[value] = std::move(table);
    return reinterpret_cast<HACCEL>(value);
}

const char* const kContainerName = "quibel-accelerators";

} // namespace

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name)
{
    // A numbered resource travels in the pointer value itself, as MAKEINTRESOURCE builds it; any
    // value above 0xFFFF is a string name, and string names are rejected.
    auto id = reinterpret_cast<std::uintptr_t>(name);
    std::vector<ACCEL> table;
    if (id > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!FindAcceleratorResource(module, static_cast<UINT>(id), table))
        return nullptr;
    return Insert(std::move(table));
}

int CopyAcceleratorTableA(HACCEL handle, ACCEL* entries, int count)
{
    AcceleratorTables& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto found = tables.tables.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == tables.tables.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::vector<ACCEL>& table = found->second;
    // Without a buffer, `count` is ignored and the call only reports the table's size.
    if (!entries)
        return static_cast<int>(table.size());
    // Example: with 4 entries, a count of 10 copies 4 and a count of -3 copies 0.
    int copied = std::min(std::max(count, 0), static_cast<int>(table.size()));
    std::copy(table.begin(), table.begin() + copied, entries);
    return copied;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count)
{
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Insert(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL handle)
{
    AcceleratorTables& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // An unknown or already destroyed handle gives FALSE and sets no error.
    return tables.tables.erase(reinterpret_cast<std::uintptr_t>(handle)) ? TRUE : FALSE;
}

QKeySequence AcceleratorKeySequence(const ACCEL& entry)
{
    Qt::KeyboardModifiers modifiers;
    if (entry.fVirt & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (entry.fVirt & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (entry.fVirt & FALT)
        modifiers |= Qt::AltModifier;
    int key = 0;
    // With FVIRTKEY the key is a virtual-key code; otherwise only printable ASCII 0x20 to 0x7E
    // maps (so 'q', 0x71, becomes 'Q', 0x51), and any other code leaves key 0 and an empty
    // sequence.
    if (entry.fVirt & FVIRTKEY) {
        key = VirtualKeyToQtKey(entry.key);
    } else if (entry.key >= 0x20 && entry.key < 0x7F) {
        // A character key: its character, with Qt's upper-case letter keys.
        key = (entry.key >= 'a' && entry.key <= 'z') ? entry.key - 'a' + 'A' : entry.key;
    }
    if (key == 0)
        return QKeySequence();
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

void InstallAccelerators(
    QWidget* window, const std::vector<ACCEL>& table, std::function<void(UINT)> run)
{
    // Deleting the old container also deletes its actions, which drops them from the window, so
    // they no longer count as used keys below.
    delete window->findChild<QObject*>(
        QString::fromLatin1(kContainerName), Qt::FindDirectChildrenOnly);
    auto* container = new QObject(window);
    container->setObjectName(QString::fromLatin1(kContainerName));

    // Keys that other actions of the window hold already.
    std::set<int> used;
    // Only the first key of each existing shortcut is recorded and compared.
    const auto actions = window->actions();
    for (const QAction* action : actions) {
        for (const QKeySequence& key : action->shortcuts())
            used.insert(key[0].toCombined());
    }
    std::map<UINT, std::vector<QKeySequence>> keysByCommand;
    std::vector<UINT> order;
    for (const ACCEL& entry : table) {
        QKeySequence key = AcceleratorKeySequence(entry);
        // The insert fails for a taken key, so the first entry with a given key wins, including
        // over later entries of this same table.
        if (key.isEmpty() || !used.insert(key[0].toCombined()).second)
            continue;
        // The map iterates in numeric command order, so `order` keeps the order in which commands
        // first appear in the table.
        if (keysByCommand.find(entry.cmd) == keysByCommand.end())
            order.push_back(entry.cmd);
        keysByCommand[entry.cmd].push_back(key);
    }
    for (UINT command : order) {
        auto* action = new QAction(container);
        action->setShortcuts(
            QList<QKeySequence>(keysByCommand[command].begin(), keysByCommand[command].end()));
        action->setShortcutContext(Qt::WindowShortcut);
        // The lambda holds its own copies of `run` and the command, and using the action as
        // context ends the connection when the action goes.
        QObject::connect(action, &QAction::triggered, action, [run, command] { run(command); });
        window->addAction(action);
    }
}
