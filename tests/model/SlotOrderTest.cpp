/*
 * Checks that virtual operations stay at fixed slot numbers, so a reordered, added or removed
 * declaration fails here. SlotOf gives a member function's slot. ExpectConsecutiveFrom checks that
 * the listed members take consecutive slots starting at the given number. The first test covers
 * the tree node: the child list, the destructor, the parent accessors, and then the object's own
 * operations. The second test covers three service interfaces, and each of them begins right after
 * its destructor.
 */
#include "model/LinkManager.h"
#include "model/QbObjectComparator.h"
#include "model/QbVirtualFolder.h"
#include "model/QbVisitor.h"

#include "support/VirtualSlots.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotOrderTest, NodeOperationsKeepTheirSlots)
{
    using Composite = CComposite<CQbObject>;
    // The child list comes before the destructor's two entries.
    EXPECT_EQ(SlotOf(&Composite::GetChildren), 0);
    // SetParent and GetParent take slots 3 and 4, because slots 1 and 2 hold the destructor's two
    // entries.
    ExpectConsecutiveFrom(3, {SlotOf(&Composite::SetParent), SlotOf(&Composite::GetParent)});

    // The object's operations continue without a gap from slot 5. The list ends with the virtual
    // folder's SortAndLimit, which must take the slot right after Dump.
    ExpectConsecutiveFrom(5,
        {SlotOf(&CQbObject::SetID), SlotOf(&CQbObject::GetID), SlotOf(&CQbObject::SetTitle),
            SlotOf(&CQbObject::GetTitle), SlotOf(&CQbObject::GetDisplayTitle),
            SlotOf(&CQbObject::SetURL), SlotOf(&CQbObject::GetURL), SlotOf(&CQbObject::SetComment),
            SlotOf(&CQbObject::GetComment), SlotOf(&CQbObject::SetAddTime),
            SlotOf(&CQbObject::GetAddTime), SlotOf(&CQbObject::SetModifyTime),
            SlotOf(&CQbObject::GetModifyTime), SlotOf(&CQbObject::SetUpdateTime),
            SlotOf(&CQbObject::GetUpdateTime), SlotOf(&CQbObject::SetVisitTime),
            SlotOf(&CQbObject::GetVisitTime), SlotOf(&CQbObject::SetVisitCount),
            SlotOf(&CQbObject::GetVisitCount), SlotOf(&CQbObject::SetRank),
            SlotOf(&CQbObject::GetRank), SlotOf(&CQbObject::GetScore), SlotOf(&CQbObject::SetScore),
            SlotOf(&CQbObject::GetCheckURLOrURL), SlotOf(&CQbObject::GetCheckURL),
            SlotOf(&CQbObject::SetCheckURL), SlotOf(&CQbObject::SetCheckCode),
            SlotOf(&CQbObject::GetCheckCode), SlotOf(&CQbObject::SetCheckSize),
            SlotOf(&CQbObject::GetCheckSize), SlotOf(&CQbObject::SetCheckMessage),
            SlotOf(&CQbObject::GetCheckMessage), SlotOf(&CQbObject::SetState),
            SlotOf(&CQbObject::GetState), SlotOf(&CQbObject::GetMethod),
            SlotOf(&CQbObject::SetMethod), SlotOf(&CQbObject::SetOption),
            SlotOf(&CQbObject::GetOption), SlotOf(&CQbObject::SetCheckOption),
            SlotOf(&CQbObject::GetCheckOption), SlotOf(&CQbObject::IsPersistent),
            SlotOf(&CQbObject::DeepEquals), SlotOf(&CQbObject::Equals),
            SlotOf(&CQbObject::AttributesEqual), SlotOf(&CQbObject::Clone),
            SlotOf(&CQbObject::CloneShallow), SlotOf(&CQbObject::CopyAttributes),
            SlotOf(&CQbObject::Accept), SlotOf(&CQbObject::GetType), SlotOf(&CQbObject::GetTarget),
            SlotOf(&CQbObject::GetStatusText), SlotOf(&CQbObject::Dump),
            SlotOf(&CQbVirtualFolder::SortAndLimit)});
}

// Each of these interfaces has only the destructor's two entries ahead of it, so its first
// operation is at slot 2.
TEST(SlotOrderTest, ServiceOperationsFollowTheDestructor)
{
    ExpectConsecutiveFrom(2,
        {SlotOf(&CQbVisitor::VisitURL), SlotOf(&CQbVisitor::VisitFolder),
            SlotOf(&CQbVisitor::VisitLink), SlotOf(&CQbVisitor::VisitVirtualFolder),
            SlotOf(&CQbVisitor::VisitSeparator)});
    // Compare is the comparator's only checked operation, and it sits at slot 2.
    EXPECT_EQ(SlotOf(&CQbObjectComparator::Compare), 2);
    ExpectConsecutiveFrom(
        2, {SlotOf(&CLinkManager::ObjectsRemoved), SlotOf(&CLinkManager::ObjectsInserted)});
}

} // namespace
