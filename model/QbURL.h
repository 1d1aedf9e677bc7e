// A web favorite: a title and an address with dates, counters and the results
// of its link checks.
#pragma once

#include "model/QbObject.h"

class CQbURL : public CQbObject
{
public:
    explicit CQbURL(const CString& title = "", const CString& url = "", const CString& comment = "",
        std::int32_t addTime = 0, std::int32_t modifyTime = 0, std::int32_t updateTime = 0,
        std::int32_t visitTime = 0, std::int32_t visitCount = 0);
    // Read from a data file (see CQbObject).
    CQbURL(const CStoredValues& values, const std::string_view (&texts)[CNodeTexts::FieldCount],
        char* storage);

    CQbObject* Clone() const override;
    void Accept(CQbVisitor& visitor) override;
    std::int32_t GetType() const override;

protected:
    CQbURL(const CQbURL& other) = default;
};
