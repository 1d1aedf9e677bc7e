// Nodes by address, for the edits that look at thousands of them at once:
// an open table (linear probing) in one allocation. A hash set or map of
// the standard library makes one allocation per node, and for a selection of
// 100,000 nodes their making and freeing took longer than the edit itself.
//
// Keys are addresses of nodes of any tree, compared and never followed; the
// null pointer marks a free slot and is not a key (inserting it does
// nothing). Nothing is ever taken out: the tables live for one edit.
#pragma once

#include "platform/memory/OpenTable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace nodetable {

// The slots hold a `key` and whatever else the table keeps beside it.
template <typename Slot> class CTable
{
public:
    void Reserve(std::size_t nodes)
    {
        if (nodes * 2 > m_slots.size())
            Rehash(nodes * 2);
    }
    // The key's slot, new (with its other fields as Slot makes them) or
    // found; the flag is true when it is new. Null for a null key.
    std::pair<Slot*, bool> Emplace(const void* key)
    {
        if (!key)
            return {nullptr, false};
        if ((m_count + 1) * 2 > m_slots.size())
            Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        std::size_t slot = Home(key);
        for (; m_slots[slot].key; slot = Next(slot)) {
            if (m_slots[slot].key == key)
                return {&m_slots[slot], false};
        }
        m_slots[slot].key = key;
        ++m_count;
        return {&m_slots[slot], true};
    }
    const Slot* Find(const void* key) const
    {
        if (!key || m_count == 0)
            return nullptr;
        for (std::size_t slot = Home(key); m_slots[slot].key; slot = Next(slot)) {
            if (m_slots[slot].key == key)
                return &m_slots[slot];
        }
        return nullptr;
    }
    std::size_t Size() const { return m_count; }

private:
    std::size_t Home(const void* key) const
    {
        return opentable::Home(reinterpret_cast<std::uintptr_t>(key), m_shift);
    }
    std::size_t Next(std::size_t slot) const { return opentable::Next(slot, m_slots.size()); }
    void Rehash(std::size_t size)
    {
        const opentable::CSize shape = opentable::SizeFor(size);
        std::vector<Slot> entries(shape.slots);
        entries.swap(m_slots);
        m_shift = shape.shift;
        for (Slot& entry : entries) {
            if (!entry.key)
                continue;
            std::size_t slot = Home(entry.key);
            while (m_slots[slot].key)
                slot = Next(slot);
            m_slots[slot] = std::move(entry);
        }
    }

    // At most half full.
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

} // namespace nodetable

template <typename Value> class CNodeMap
{
public:
    CNodeMap() = default;
    // Room for `nodes` keys without growing on the way.
    explicit CNodeMap(std::size_t nodes) { m_table.Reserve(nodes); }

    void Reserve(std::size_t nodes) { m_table.Reserve(nodes); }
    // The key's value, set to `value` when the key is new; the flag is true
    // when it was. Null for a null key.
    std::pair<Value*, bool> Emplace(const void* key, Value value = Value())
    {
        const auto [slot, added] = m_table.Emplace(key);
        if (!slot)
            return {nullptr, false};
        if (added)
            slot->value = std::move(value);
        return {&slot->value, added};
    }
    // Null when the key is not in the map.
    Value* Find(const void* key)
    {
        return const_cast<Value*>(static_cast<const CNodeMap*>(this)->Find(key));
    }
    const Value* Find(const void* key) const
    {
        const Slot* slot = m_table.Find(key);
        return slot ? &slot->value : nullptr;
    }
    bool Contains(const void* key) const { return m_table.Find(key) != nullptr; }
    std::size_t Size() const { return m_table.Size(); }
    bool Empty() const { return m_table.Size() == 0; }

private:
    struct Slot
    {
        const void* key = nullptr;
        Value value {};
    };
    nodetable::CTable<Slot> m_table;
};

class CNodeSet
{
public:
    CNodeSet() = default;
    // Room for `nodes` nodes without growing on the way.
    explicit CNodeSet(std::size_t nodes) { m_table.Reserve(nodes); }
    template <typename Iterator> CNodeSet(Iterator first, Iterator last)
    {
        m_table.Reserve(static_cast<std::size_t>(last - first));
        for (; first != last; ++first)
            Insert(*first);
    }

    void Reserve(std::size_t nodes) { m_table.Reserve(nodes); }
    // True when the node was not in the set yet; false for null.
    bool Insert(const void* node) { return m_table.Emplace(node).second; }
    bool Contains(const void* node) const { return m_table.Find(node) != nullptr; }
    std::size_t Size() const { return m_table.Size(); }
    bool Empty() const { return m_table.Size() == 0; }

private:
    struct Slot
    {
        const void* key = nullptr;
    };
    nodetable::CTable<Slot> m_table;
};
