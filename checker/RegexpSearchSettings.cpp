/*
 * Gathers an entry's regular-expression judgement settings from the node into one struct; a
 * missing "TOHAN" property counts as off, and both flags become TRUE or FALSE.
 */
#include "checker/RegexpSearchSettings.h"

#include "model/QbObject.h"

RegexpSearchSettings GetMatchSettings(const CQbObject& node)
{
    RegexpSearchSettings settings;
    settings.search = node.GetSearchString();
    settings.replace = node.GetReplaceString();
    settings.matchIndex = node.GetMatchIndex();
    settings.options = node.GetRegOption();
    settings.toHalfWidth = node.GetPropertyBool("TOHAN", false) ? TRUE : FALSE;
    settings.convertTime = node.IsConvertTime() ? TRUE : FALSE;
    return settings;
}
