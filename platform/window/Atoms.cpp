/*
 * Keeps one process-wide registry that turns names into numbers from 0xC000 up. A map keyed by the
 * name with ASCII letters upper-cased finds an existing number, and a vector indexed by number
 * minus 0xC000 keeps each name as first spelled. A mutex guards both on every call.
 */
#include "platform/window/Atoms.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr UINT kFirstAtom = 0xC000;
constexpr UINT kLastAtom = 0xFFFF;

std::string Folded(const char* name)
{
    std::string key(name);
    for (char& ch : key) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return key;
}

struct AtomTable
{
    std::mutex mutex;
    std::map<std::string, UINT> byName;
    std::vector<std::string> names;
};

AtomTable& Atoms()
{
    // Never deleted, so the table stays usable by code that runs during static destruction.
    static AtomTable* table = new AtomTable;
    return *table;
}

} // namespace

UINT RegisterAtomName(const char* name)
{
    if (!name || !*name)
        return 0;
    AtomTable& table = Atoms();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::string key = Folded(name);
    auto it = table.byName.find(key);
    if (it != table.byName.end())
        return it->second;
    // The range 0xC000..0xFFFF holds 0x4000 numbers; once 0x4000 names exist, the next would be
    // 0x10000, so registration fails.
    if (table.names.size() > kLastAtom - kFirstAtom)
        return 0;
    // Numbers are dense: the n-th distinct name gets 0xC000 + n, which lets GetAtomName index the
    // vector directly.
    UINT atom = kFirstAtom + static_cast<UINT>(table.names.size());
    table.names.emplace_back(name);
    table.byName.emplace(std::move(key), atom);
    return atom;
}

BOOL GetAtomName(UINT atom, std::string* name)
{
    AtomTable& table = Atoms();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The lower bound is checked first, so the unsigned subtraction cannot wrap.
    if (atom < kFirstAtom || atom - kFirstAtom >= table.names.size())
        return FALSE;
    if (name)
        *name = table.names[atom - kFirstAtom];
    return TRUE;
}
