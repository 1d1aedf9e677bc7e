// A separator line between entries of a folder.
#pragma once

#include "model/QbObject.h"

class CQbSeparator : public CQbObject
{
public:
    explicit CQbSeparator(const CString& title = "", const CString& url = "",
        const CString& comment = "", std::int32_t addTime = 0, std::int32_t modifyTime = 0,
        std::int32_t updateTime = 0, std::int32_t visitTime = 0, std::int32_t visitCount = 0);
    // Read from a data file (see CQbObject).
    CQbSeparator(const CStoredValues& values,
        const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage);

    CQbObject* Clone() const override;
    void Accept(CQbVisitor& visitor) override;
    std::int32_t GetType() const override;

protected:
    CQbSeparator(const CQbSeparator& other) = default;
};
