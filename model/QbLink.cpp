/*
 * Implements the alias. Every attribute getter and setter goes through Forward, so a linked alias
 * reads and writes its target, while an unlinked one reads its own fields and drops writes. The
 * CheckOriginal family settles the link state: the alias is linked only when its target pointer is
 * found among the given nodes and is not an alias, and the pointer is cleared otherwise.
 * SetOriginal and SetLinked set the same two fields with no check. StoreOriginalID records the
 * target's ID in OriginalID.
 */
#include "model/QbLink.h"

#include "model/NodeLists.h"
#include "model/QbVisitor.h"

#include <algorithm>

CQbLink::CQbLink(const CString& title, const CString& url, const CString& comment,
    std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime, std::int32_t visitTime,
    std::int32_t visitCount)
    : CQbObject(title, url, comment, addTime, modifyTime, updateTime, visitTime, visitCount)
{
}

CQbObject* CQbLink::Forward() const
{
    // A linked alias with a null pointer forwards nowhere, so its getters fall back to its own
    // fields, just as an unlinked one does.
    return linked ? pOriginal : nullptr;
}

// While linked every attribute belongs to the target; while unlinked a getter
// reads the alias's own field and a setter does nothing.
void CQbLink::SetTitle(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetTitle(value);
}

CString CQbLink::GetTitle() const
{
    if (const CQbObject* target = Forward())
        return target->GetTitle();
    return CQbObject::GetTitle();
}

void CQbLink::SetURL(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetURL(value);
}

CString CQbLink::GetURL() const
{
    if (const CQbObject* target = Forward())
        return target->GetURL();
    return CQbObject::GetURL();
}

void CQbLink::SetComment(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetComment(value);
}

CString CQbLink::GetComment() const
{
    if (const CQbObject* target = Forward())
        return target->GetComment();
    return CQbObject::GetComment();
}

void CQbLink::SetAddTime(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetAddTime(value);
}

std::int32_t CQbLink::GetAddTime() const
{
    if (const CQbObject* target = Forward())
        return target->GetAddTime();
    return CQbObject::GetAddTime();
}

void CQbLink::SetModifyTime(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetModifyTime(value);
}

std::int32_t CQbLink::GetModifyTime() const
{
    if (const CQbObject* target = Forward())
        return target->GetModifyTime();
    return CQbObject::GetModifyTime();
}

void CQbLink::SetUpdateTime(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetUpdateTime(value);
}

std::int32_t CQbLink::GetUpdateTime() const
{
    if (const CQbObject* target = Forward())
        return target->GetUpdateTime();
    return CQbObject::GetUpdateTime();
}

void CQbLink::SetVisitTime(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetVisitTime(value);
}

std::int32_t CQbLink::GetVisitTime() const
{
    if (const CQbObject* target = Forward())
        return target->GetVisitTime();
    return CQbObject::GetVisitTime();
}

void CQbLink::SetVisitCount(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetVisitCount(value);
}

std::int32_t CQbLink::GetVisitCount() const
{
    if (const CQbObject* target = Forward())
        return target->GetVisitCount();
    return CQbObject::GetVisitCount();
}

void CQbLink::SetRank(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetRank(value);
}

std::int32_t CQbLink::GetRank() const
{
    if (const CQbObject* target = Forward())
        return target->GetRank();
    return CQbObject::GetRank();
}

void CQbLink::SetScore(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetScore(value);
}

std::int32_t CQbLink::GetScore() const
{
    if (const CQbObject* target = Forward())
        return target->GetScore();
    return CQbObject::GetScore();
}

void CQbLink::SetCheckURL(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetCheckURL(value);
}

CString CQbLink::GetCheckURL() const
{
    if (const CQbObject* target = Forward())
        return target->GetCheckURL();
    return CQbObject::GetCheckURL();
}

void CQbLink::SetCheckCode(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetCheckCode(value);
}

std::int32_t CQbLink::GetCheckCode() const
{
    if (const CQbObject* target = Forward())
        return target->GetCheckCode();
    return CQbObject::GetCheckCode();
}

void CQbLink::SetCheckSize(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetCheckSize(value);
}

std::int32_t CQbLink::GetCheckSize() const
{
    if (const CQbObject* target = Forward())
        return target->GetCheckSize();
    return CQbObject::GetCheckSize();
}

void CQbLink::SetCheckMessage(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetCheckMessage(value);
}

CString CQbLink::GetCheckMessage() const
{
    if (const CQbObject* target = Forward())
        return target->GetCheckMessage();
    return CQbObject::GetCheckMessage();
}

void CQbLink::SetState(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetState(value);
}

std::int32_t CQbLink::GetState() const
{
    if (const CQbObject* target = Forward())
        return target->GetState();
    return CQbObject::GetState();
}

void CQbLink::SetMethod(std::int32_t value)
{
    if (CQbObject* target = Forward())
        target->SetMethod(value);
}

std::int32_t CQbLink::GetMethod() const
{
    if (const CQbObject* target = Forward())
        return target->GetMethod();
    return CQbObject::GetMethod();
}

void CQbLink::SetOption(const CString& value)
{
    if (CQbObject* target = Forward())
        target->SetOption(value);
}

CString CQbLink::GetOption() const
{
    if (const CQbObject* target = Forward())
        return target->GetOption();
    return CQbObject::GetOption();
}

void CQbLink::SetCheckOption(const CString& value)
{
    // The base property setters write options through this method. So SetPropertyString on a
    // linked alias changes the target's options, and on an unlinked one it changes nothing while
    // still answering true.
    if (CQbObject* target = Forward())
        target->SetCheckOption(value);
}

CString CQbLink::GetCheckOption() const
{
    if (const CQbObject* target = Forward())
        return target->GetCheckOption();
    return CQbObject::GetCheckOption();
}

CString CQbLink::GetDisplayTitle() const
{
    // After a CheckOriginal pass the target is never an alias, so this goes at most one level
    // deeper. The text is rebuilt in the mutable member on every call.
    const CQbObject* target = Forward();
    if (!target)
        return OwnText(CNodeTexts::Title);
    displayTitle.Format("%sへのショートカット", target->GetDisplayTitle().GetString());
    return displayTitle;
}

bool CQbLink::DeepEquals(const CQbObject* other) const
{
    // The own fields are compared, whatever either alias is linked to.
    const CQbLink* link = dynamic_cast<const CQbLink*>(other);
    // Two aliases with different target pointers are never equal, even when their own fields
    // match. Two aliases whose targets are both null compare their fields.
    if (!link || link->pOriginal != pOriginal)
        return false;
    // Only these three texts are compared. The check texts, the options and the check values are
    // not.
    for (CNodeTexts::Field field : {CNodeTexts::Title, CNodeTexts::Url, CNodeTexts::Comment}) {
        if (Texts.Get(field) != link->Texts.Get(field))
            return false;
    }
    return AddTime == link->AddTime && ModifyTime == link->ModifyTime
        && UpdateTime == link->UpdateTime && VisitTime == link->VisitTime
        && VisitCount == link->VisitCount;
}

CQbObject* CQbLink::Clone() const
{
    CQbLink* copy = new CQbLink(*this);
    copy->SetID(-1);
    return copy;
}

CQbObject* CQbLink::CloneShallow() const
{
    const CQbObject* target = Forward();
    // With a folder as target, the result is a folder without children.
    return target ? target->CloneShallow() : nullptr;
}

void CQbLink::CopyAttributes(const CQbObject* source)
{
    if (CQbObject* target = Forward())
        target->CopyAttributes(source);
}

void CQbLink::Accept(CQbVisitor& visitor)
{
    visitor.VisitLink(*this);
}

std::int32_t CQbLink::GetType() const
{
    return OBJECT_TYPE_LINK;
}

CQbObject* CQbLink::GetTarget() const
{
    return Forward();
}

CString CQbLink::Dump() const
{
    // The base text shows the alias's own fields, since Dump reads them through OwnText. The
    // target pointer is printed as it is and may be null.
    CString text = CQbObject::Dump();
    text.AppendFormat(
        ", OriginalID=%d, pOriginal=%p", OriginalID, static_cast<const void*>(pOriginal));
    return text;
}

bool CQbLink::SetOriginal(CQbObject* node)
{
    pOriginal = node;
    // Only a node without a child list counts as a leaf, and a null node also gives 1. For
    // example, aiming at a folder sets 0 and answers false, and VisitLink then picks the
    // alias-of-folder image.
    targetIsLeaf = (node && node->GetChildren()) ? 0 : 1;
    return targetIsLeaf != 0;
}

CQbObject* CQbLink::GetOriginal() const
{
    return pOriginal;
}

void CQbLink::SetLinked(bool value)
{
    // Here the target is not looked up among any nodes and is not tested for being an alias.
    // CheckOriginal does both.
    linked = value ? 1 : 0;
}

bool CQbLink::IsLinked() const
{
    return linked != 0;
}

bool CQbLink::IsTargetLeaf() const
{
    return targetIsLeaf != 0;
}

std::int32_t CQbLink::GetOriginalID() const
{
    return OriginalID;
}

void CQbLink::SetOriginalID(std::int32_t id)
{
    OriginalID = id;
}

void CQbLink::StoreOriginalID()
{
    // An unlinked alias keeps the ID it last recorded. Clearing the pointer in SetCheckedOriginal
    // does not touch it.
    if (linked && pOriginal)
        OriginalID = pOriginal->GetID();
}

bool CQbLink::CanBeOriginal(const CQbObject* node) const
{
    // An alias standing for an alias (itself included) would send every
    // attribute look-up round in a circle.
    return node && node != this && !dynamic_cast<const CQbLink*>(node);
}

int CQbLink::CheckOriginal(const CQbObjectVector& nodes)
{
    // The kind is looked at only once the pointer is known to be present:
    // an unlinked alias may still name a node that has been deleted.
    const bool present
        = pOriginal && std::find(nodes.begin(), nodes.end(), pOriginal) != nodes.end();
    // The search is linear in the number of nodes, once for each alias. The count returned is the
    // size of the list, not whether the target was found.
    SetCheckedOriginal(present && CanBeOriginal(pOriginal));
    return static_cast<int>(nodes.size());
}

int CQbLink::CheckOriginalInSet(const CQbObjectSet& nodes)
{
    // The same rule, with membership asked of the set. The order of the && terms keeps Contains
    // from seeing a null pointer and keeps the kind test away from a pointer that is not in the
    // set.
    SetCheckedOriginal(pOriginal && nodes.Contains(pOriginal) && CanBeOriginal(pOriginal));
    return static_cast<int>(nodes.Size());
}

void CQbLink::SetCheckedOriginal(bool found)
{
    linked = found ? 1 : 0;
    // Dropping the pointer means that no unlinked alias keeps aiming at a node that may later be
    // deleted. Forward stays null until a new SetOriginal.
    if (!found)
        pOriginal = nullptr;
}

int CQbLink::CheckOriginalInTrees(const CQbObjectVector& roots)
{
    // The roots and their descendants are flattened into one list first, and the answer is the
    // length of that list.
    return CheckOriginal(AppendWithDescendants(roots));
}

int CQbLink::CheckOriginalInTree(CQbObject* root)
{
    // A single root is checked as a list of one root.
    return CheckOriginalInTrees(CQbObjectVector {root});
}
