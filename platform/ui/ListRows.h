// The list control's rows as it keeps them (internal to the control): the
// rows in their order, with a gap at the place of the last insert or
// delete, and the index that finds rows by their item data. What a row
// holds and what its states mean are the control's; when the view learns
// of the rows is ListCtrlView's.
#pragma once

#include "platform/memory/OpenTable.h"
#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// The rows with item data other than 0, found by their data: an open table
// (linear probing) of each row beside its data, so that filling thousands of
// rows allocates nothing per row and a probe reads no row. Rows sharing one
// data sit in one probe run.
class CListDataIndex
{
public:
    // Room for the rows without growing on the way.
    void Reserve(std::size_t rows)
    {
        if (rows * 2 > m_slots.size())
            Rehash(rows * 2);
    }
    void Add(CListCtrl::Row* row)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
        Put(Slot {row->data, row});
        ++m_count;
    }
    void Remove(const CListCtrl::Row* row)
    {
        if (m_count == 0)
            return;
        std::size_t slot = Home(row->data);
        while (m_slots[slot].row != row) {
            if (!m_slots[slot].row)
                return;
            slot = Next(slot);
        }
        // Rows after it in the run move back unless that would put them
        // before their own home slot, so that no run has a hole.
        std::size_t hole = slot;
        for (std::size_t next = Next(hole); m_slots[next].row; next = Next(next)) {
            const std::size_t home = Home(m_slots[next].data);
            const bool homeInRun
                = hole <= next ? home > hole && home <= next : home > hole || home <= next;
            if (!homeInRun) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot {};
        --m_count;
    }
    template <typename Visit> void ForEach(DWORD_PTR data, Visit visit) const
    {
        if (m_count == 0)
            return;
        for (std::size_t slot = Home(data); m_slots[slot].row; slot = Next(slot)) {
            if (m_slots[slot].data == data)
                visit(m_slots[slot].row);
        }
    }
    void Clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), Slot {});
        m_count = 0;
    }

private:
    struct Slot
    {
        DWORD_PTR data = 0;
        // Null for a free slot.
        CListCtrl::Row* row = nullptr;
    };

    std::size_t Home(DWORD_PTR data) const { return opentable::Home(data, m_shift); }
    std::size_t Next(std::size_t slot) const { return opentable::Next(slot, m_slots.size()); }
    void Put(const Slot& entry)
    {
        std::size_t slot = Home(entry.data);
        while (m_slots[slot].row)
            slot = Next(slot);
        m_slots[slot] = entry;
    }
    void Rehash(std::size_t size)
    {
        const opentable::CSize shape = opentable::SizeFor(size);
        std::vector<Slot> entries(shape.slots);
        entries.swap(m_slots);
        m_shift = shape.shift;
        for (const Slot& entry : entries) {
            if (entry.row)
                Put(entry);
        }
    }

    // At most half full.
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

// The rows, with a gap at the place of the last insert or delete: a run of
// inserts or deletes that moves one way through thousands of rows (the
// control's users insert in ascending and delete in descending order) moves
// few of them.
class CListRows
{
public:
    CListRows() = default;
    CListRows(const CListRows&) = delete;
    CListRows& operator=(const CListRows&) = delete;
    ~CListRows() { Clear(); }

    int Size() const { return static_cast<int>(m_items.size() - (m_gapEnd - m_gapStart)); }
    CListCtrl::Row* At(int index) const
    {
        const auto place = static_cast<std::size_t>(index);
        return m_items[place < m_gapStart ? place : place + (m_gapEnd - m_gapStart)];
    }
    // Takes the row.
    void Insert(int index, CListCtrl::Row* row)
    {
        if (m_gapStart == m_gapEnd)
            Grow();
        MoveGap(static_cast<std::size_t>(index));
        m_items[m_gapStart++] = row;
    }
    // The row becomes the caller's.
    std::unique_ptr<CListCtrl::Row> Take(int index)
    {
        MoveGap(static_cast<std::size_t>(index));
        return std::unique_ptr<CListCtrl::Row>(m_items[m_gapEnd++]);
    }
    // Room for `rows` rows in all without growing on the way.
    void Reserve(std::size_t rows)
    {
        const std::size_t size = static_cast<std::size_t>(Size());
        if (rows > m_items.size())
            Grow(rows - size);
    }
    void Clear()
    {
        for (int index = 0; index < Size(); ++index)
            delete At(index);
        m_items.clear();
        m_gapStart = m_gapEnd = 0;
    }

private:
    void MoveGap(std::size_t place)
    {
        if (place < m_gapStart) {
            const std::size_t moved = m_gapStart - place;
            std::copy_backward(m_items.begin() + static_cast<std::ptrdiff_t>(place),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd));
            m_gapStart -= moved;
            m_gapEnd -= moved;
        } else if (place > m_gapStart) {
            const std::size_t moved = place - m_gapStart;
            std::copy(m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd + moved),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart));
            m_gapStart += moved;
            m_gapEnd += moved;
        }
    }

    void Grow(std::size_t atLeast = 0)
    {
        const std::size_t size = static_cast<std::size_t>(Size());
        const std::size_t gap = std::max({std::size_t {16}, size, atLeast});
        std::vector<CListCtrl::Row*> items(size + gap, nullptr);
        std::copy(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
            items.begin());
        std::copy(m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd), m_items.end(),
            items.begin() + static_cast<std::ptrdiff_t>(m_gapStart + gap));
        m_items.swap(items);
        m_gapEnd = m_gapStart + gap;
    }

    std::vector<CListCtrl::Row*> m_items;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};
