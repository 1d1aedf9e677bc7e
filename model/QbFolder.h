// A folder: a node with an ordered list of children that it owns. Its
// destructor releases only the list; see DeleteDescendants.
#pragma once

#include "model/QbObject.h"

class CQbFolder : public CQbObject
{
public:
    explicit CQbFolder(const CString& title = "", const CString& url = "",
        const CString& comment = "", std::int32_t addTime = 0, std::int32_t modifyTime = 0,
        std::int32_t updateTime = 0, std::int32_t visitTime = 0, std::int32_t visitCount = 0);
    // Read from a data file (see CQbObject).
    CQbFolder(const CStoredValues& values, const std::string_view (&texts)[CNodeTexts::FieldCount],
        char* storage);

    CQbObjectVector* GetChildren() const override;
    // Copies the whole subtree: every node of the copy has ID -1.
    CQbObject* Clone() const override;
    // Copies the folder without its children.
    CQbObject* CloneShallow() const override;
    void Accept(CQbVisitor& visitor) override;
    std::int32_t GetType() const override;

protected:
    // Copies the folder's own fields; the copy starts with no children.
    CQbFolder(const CQbFolder& other);

    CQbObjectVector children;
};
