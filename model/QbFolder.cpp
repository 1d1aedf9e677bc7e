/*
 * A folder node. It adds an owned, ordered child list to the base node, copies itself deep or
 * shallow, and reports the folder kind to visitors and callers.
 */
#include "model/QbFolder.h"

#include "model/QbVisitor.h"

CQbFolder::CQbFolder(const CString& title, const CString& url, const CString& comment,
    std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime, std::int32_t visitTime,
    std::int32_t visitCount)
    : CQbObject(title, url, comment, addTime, modifyTime, updateTime, visitTime, visitCount)
{
}

CQbFolder::CQbFolder(const CStoredValues& values,
    const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage)
    : CQbObject(values, texts, storage)
{
}

CQbFolder::CQbFolder(const CQbFolder& other)
    : CQbObject(other)
{
}

CQbObjectVector* CQbFolder::GetChildren() const
{
    return const_cast<CQbObjectVector*>(&children);
}

CQbObject* CQbFolder::Clone() const
{
    // The shallow copy gives a folder with ID -1 and no children. Each child's own Clone then
    // copies that child's subtree.
    CQbObject* copy = CloneShallow();
    for (const CQbObject* child : children) {
        CQbObject* childCopy = child->Clone();
        // The child copy is made parentless before InsertChild attaches it to the new folder.
        childCopy->SetParent(nullptr);
        copy->InsertChild(childCopy, nullptr);
    }
    return copy;
}

CQbObject* CQbFolder::CloneShallow() const
{
    CQbFolder* copy = new CQbFolder(*this);
    copy->SetID(-1);
    return copy;
}

void CQbFolder::Accept(CQbVisitor& visitor)
{
    visitor.VisitFolder(*this);
}

std::int32_t CQbFolder::GetType() const
{
    return OBJECT_TYPE_FOLDER;
}
