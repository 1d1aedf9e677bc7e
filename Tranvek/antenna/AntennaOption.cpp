#include "Tranvek/antenna/AntennaOption.h"

#include "model/PropertyList.h"

namespace {

const char kTarget[] = "ANTENNATARGET";
const char kTop[] = "ANTENNATOP";
const char kAuthor[] = "ANTENNAAUTHOR";

} // namespace

CAntennaOption CAntennaOption::Parse(const CString& optionText)
{
    const CPropertyList list(optionText);
    CAntennaOption option;
    if (!list.GetInt(kTarget, option.target))
        option.target = 1;
    list.GetInt(kTop, option.top);
    list.Get(kAuthor, option.author);
    return option;
}

CString CAntennaOption::Format() const
{
    // Only the author can end in a backslash, and it is the one value such a
    // list may hold: these calls never refuse.
    CPropertyList list;
    if (!author.IsEmpty())
        list.Set(kAuthor, author);
    if (target != 1)
        list.SetInt(kTarget, target);
    if (top != 0)
        list.SetInt(kTop, top);
    return list.GetText();
}

CStringVector CAntennaOption::GetKeys()
{
    return {kTop, kTarget, kAuthor};
}
