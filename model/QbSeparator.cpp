/*
 * Separator nodes, built from given values or from a data file's record; Clone copies one without
 * its ID, and Accept calls the visitor's separator visit.
 */
#include "model/QbSeparator.h"

#include "model/QbVisitor.h"

CQbSeparator::CQbSeparator(const CString& title, const CString& url, const CString& comment,
    std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime, std::int32_t visitTime,
    std::int32_t visitCount)
    : CQbObject(title, url, comment, addTime, modifyTime, updateTime, visitTime, visitCount)
{
}

CQbSeparator::CQbSeparator(const CStoredValues& values,
    const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage)
    : CQbObject(values, texts, storage)
{
}

CQbObject* CQbSeparator::Clone() const
{
    CQbSeparator* copy = new CQbSeparator(*this);
    // Setting -1 clears the ID copied from the source, so the copy is not taken for the source
    // node.
    copy->SetID(-1);
    return copy;
}

void CQbSeparator::Accept(CQbVisitor& visitor)
{
    visitor.VisitSeparator(*this);
}

std::int32_t CQbSeparator::GetType() const
{
    return OBJECT_TYPE_SEPARATOR;
}
