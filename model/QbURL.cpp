/*
 * Web favorite nodes, built from given values or from a data file's record; Clone copies one
 * without its ID, and Accept calls the visitor's URL visit.
 */
#include "model/QbURL.h"

#include "model/QbVisitor.h"

CQbURL::CQbURL(const CString& title, const CString& url, const CString& comment,
    std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime, std::int32_t visitTime,
    std::int32_t visitCount)
    : CQbObject(title, url, comment, addTime, modifyTime, updateTime, visitTime, visitCount)
{
}

CQbURL::CQbURL(const CStoredValues& values, const std::string_view (&texts)[CNodeTexts::FieldCount],
    char* storage)
    : CQbObject(values, texts, storage)
{
}

CQbObject* CQbURL::Clone() const
{
    CQbURL* copy = new CQbURL(*this);
    // Setting -1 clears the source's copied ID, as Clone does for a separator.
    copy->SetID(-1);
    return copy;
}

void CQbURL::Accept(CQbVisitor& visitor)
{
    visitor.VisitURL(*this);
}

std::int32_t CQbURL::GetType() const
{
    return OBJECT_TYPE_URL;
}
