/*
 * Implements the base node that folders, aliases and the other kinds build on. Scalar attributes
 * are plain fields, and texts live in a CNodeTexts store. Every getter and setter is virtual, so
 * an alias can redirect them. Equality, attribute copying, and the status and path texts are built
 * on those getters, so on an alias they see the target. Per-node options are kept as one
 * property-list text in the check option and are parsed again on each property read or write.
 */
#include "model/QbObject.h"

#include "foundation/StringUtils.h"
#include "model/PropertyList.h"
#include "platform/text/Numbers.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <utility>

namespace {

std::int32_t Now()
{
    // Times are kept in 32 bits, as the data files store them.
    return static_cast<std::int32_t>(Time64());
}

CString FormatInt(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

const char* BoolText(bool value)
{
    return value ? "YES" : "NO";
}

// -1 marks a node without a child list, so a leaf (-1) and an empty folder (0) never count as
// equal.
int ChildCount(const CQbObject* node)
{
    const CQbObjectVector* children = node->GetChildren();
    return children ? static_cast<int>(children->size()) : -1;
}

} // namespace

// A zero add or modify time is replaced by the current time. Update and visit times and the visit
// count are kept as given, so 0 stays 0. The two Now calls are separate and may differ.
CQbObject::CQbObject(const CString& title, const CString& url, const CString& comment,
    std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime, std::int32_t visitTime,
    std::int32_t visitCount)
    : AddTime(addTime != 0 ? addTime : Now())
    , ModifyTime(modifyTime != 0 ? modifyTime : Now())
    , UpdateTime(updateTime)
    , VisitTime(visitTime)
    , VisitCount(visitCount)
    , Texts(title.Str(), url.Str(), comment.Str())
{
}

// Builds a node from values read from a data file, ID included. Zero add and modify times are
// replaced in the same way.
CQbObject::CQbObject(const CStoredValues& values,
    const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage)
    : ID(values.id)
    , AddTime(values.addTime != 0 ? values.addTime : Now())
    , ModifyTime(values.modifyTime != 0 ? values.modifyTime : Now())
    , UpdateTime(values.updateTime)
    , VisitTime(values.visitTime)
    , VisitCount(values.visitCount)
    , Rank(values.rank)
    , CheckSize(values.checkSize)
    , CheckCode(values.checkCode)
    , State(values.state)
    , Method(values.method)
    , Score(values.score)
    , Texts(texts, storage)
{
}

void CQbObject::SetStoredTexts(
    const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage)
{
    Texts.AssignIn(texts, storage);
}

// Reads the stored field directly. The base getters go through it, and both Dump and an unlinked
// alias reach their own fields this way.
CString CQbObject::OwnText(CNodeTexts::Field field) const
{
    return CString(std::string(GetOwnText(field)));
}

void CQbObject::SetID(std::int32_t id)
{
    ID = id;
}
std::int32_t CQbObject::GetID() const
{
    return ID;
}
void CQbObject::SetTitle(const CString& title)
{
    Texts.Set(CNodeTexts::Title, title.Str());
}
CString CQbObject::GetTitle() const
{
    return OwnText(CNodeTexts::Title);
}
CString CQbObject::GetDisplayTitle() const
{
    return GetTitle();
}
void CQbObject::SetURL(const CString& url)
{
    Texts.Set(CNodeTexts::Url, url.Str());
}
CString CQbObject::GetURL() const
{
    return OwnText(CNodeTexts::Url);
}
void CQbObject::SetComment(const CString& comment)
{
    Texts.Set(CNodeTexts::Comment, comment.Str());
}
CString CQbObject::GetComment() const
{
    return OwnText(CNodeTexts::Comment);
}
void CQbObject::SetAddTime(std::int32_t time)
{
    AddTime = time;
}
std::int32_t CQbObject::GetAddTime() const
{
    return AddTime;
}
void CQbObject::SetModifyTime(std::int32_t time)
{
    ModifyTime = time;
}
std::int32_t CQbObject::GetModifyTime() const
{
    return ModifyTime;
}
void CQbObject::SetUpdateTime(std::int32_t time)
{
    UpdateTime = time;
}
std::int32_t CQbObject::GetUpdateTime() const
{
    return UpdateTime;
}
void CQbObject::SetVisitTime(std::int32_t time)
{
    VisitTime = time;
}
std::int32_t CQbObject::GetVisitTime() const
{
    return VisitTime;
}
void CQbObject::SetVisitCount(std::int32_t count)
{
    VisitCount = count;
}
std::int32_t CQbObject::GetVisitCount() const
{
    return VisitCount;
}
void CQbObject::SetRank(std::int32_t rank)
{
    Rank = rank;
}
std::int32_t CQbObject::GetRank() const
{
    return Rank;
}
std::int32_t CQbObject::GetScore() const
{
    return Score;
}
void CQbObject::SetScore(std::int32_t score)
{
    Score = score;
}

CString CQbObject::GetCheckURLOrURL() const
{
    // An empty check URL falls back to the main URL. For example, an empty check URL and URL "a"
    // give "a", while a check URL "b" gives "b".
    CString checkUrl = GetCheckURL();
    return checkUrl.IsEmpty() ? GetURL() : checkUrl;
}

bool CQbObject::HasCheckURLOrURL() const
{
    // Only an alias answers with another node's addresses.
    if (GetType() == OBJECT_TYPE_LINK)
        return !GetCheckURLOrURL().IsEmpty();
    return !Texts.Get(CNodeTexts::CheckUrl).empty() || !Texts.Get(CNodeTexts::Url).empty();
}

CString CQbObject::GetCheckURL() const
{
    return OwnText(CNodeTexts::CheckUrl);
}
void CQbObject::SetCheckURL(const CString& url)
{
    Texts.Set(CNodeTexts::CheckUrl, url.Str());
}
void CQbObject::SetCheckCode(std::int32_t code)
{
    CheckCode = code;
}
std::int32_t CQbObject::GetCheckCode() const
{
    return CheckCode;
}
void CQbObject::SetCheckSize(std::int32_t size)
{
    CheckSize = size;
}
std::int32_t CQbObject::GetCheckSize() const
{
    return CheckSize;
}
void CQbObject::SetCheckMessage(const CString& message)
{
    Texts.Set(CNodeTexts::CheckMessage, message.Str());
}
CString CQbObject::GetCheckMessage() const
{
    return OwnText(CNodeTexts::CheckMessage);
}
void CQbObject::SetState(std::int32_t state)
{
    State = state;
}
std::int32_t CQbObject::GetState() const
{
    return State;
}
std::int32_t CQbObject::GetMethod() const
{
    return Method;
}
void CQbObject::SetMethod(std::int32_t method)
{
    Method = method;
}
void CQbObject::SetOption(const CString& option)
{
    Texts.Set(CNodeTexts::Option, option.Str());
}
CString CQbObject::GetOption() const
{
    return OwnText(CNodeTexts::Option);
}
void CQbObject::SetCheckOption(const CString& checkOption)
{
    Texts.Set(CNodeTexts::CheckOption, checkOption.Str());
}
CString CQbObject::GetCheckOption() const
{
    return OwnText(CNodeTexts::CheckOption);
}
bool CQbObject::IsPersistent() const
{
    // The base answer keeps every node. CQbFileData::Load deletes loaded roots that answer false,
    // with their descendants, before links are resolved.
    return true;
}

bool CQbObject::DeepEquals(const CQbObject* other) const
{
    // Child counts are compared before any indexing. Equal counts of at least 0 guarantee that the
    // other node has a child list of the same length.
    if (!other || ChildCount(this) != ChildCount(other) || !Equals(other))
        return false;
    const CQbObjectVector* children = GetChildren();
    if (!children)
        return true;
    const CQbObjectVector& otherChildren = *other->GetChildren();
    // Children are matched by position, so the same children in another order are not equal.
    for (std::size_t i = 0; i < children->size(); ++i) {
        if (!(*children)[i]->DeepEquals(otherChildren[i]))
            return false;
    }
    return true;
}

bool CQbObject::Equals(const CQbObject* other) const
{
    // Kind and attributes must both match. Attributes are read through the virtual getters, so an
    // alias is compared by its target's values.
    return other && GetType() == other->GetType() && AttributesEqual(other);
}

bool CQbObject::AttributesEqual(const CQbObject* other) const
{
    return other && GetTitle() == other->GetTitle() && GetURL() == other->GetURL()
        && GetComment() == other->GetComment() && GetAddTime() == other->GetAddTime()
        && GetModifyTime() == other->GetModifyTime() && GetUpdateTime() == other->GetUpdateTime()
        && GetVisitTime() == other->GetVisitTime() && GetVisitCount() == other->GetVisitCount()
        && GetRank() == other->GetRank() && GetScore() == other->GetScore()
        && GetCheckURL() == other->GetCheckURL() && GetCheckCode() == other->GetCheckCode()
        && GetCheckSize() == other->GetCheckSize() && GetCheckMessage() == other->GetCheckMessage()
        && GetState() == other->GetState() && GetMethod() == other->GetMethod()
        && GetCheckOption() == other->GetCheckOption() && GetOption() == other->GetOption();
}

CQbObject* CQbObject::CloneShallow() const
{
    // A node without children has nothing to leave out, so the full copy serves. CQbFolder
    // overrides this.
    return Clone();
}

void CQbObject::CopyAttributes(const CQbObject* source)
{
    if (!source)
        return;
    // The ID, parent and children are left alone. Each listed attribute goes through the virtual
    // getter of the source and the virtual setter of this node.
    SetTitle(source->GetTitle());
    SetURL(source->GetURL());
    SetComment(source->GetComment());
    SetAddTime(source->GetAddTime());
    SetModifyTime(source->GetModifyTime());
    SetUpdateTime(source->GetUpdateTime());
    SetVisitTime(source->GetVisitTime());
    SetVisitCount(source->GetVisitCount());
    SetRank(source->GetRank());
    SetCheckURL(source->GetCheckURL());
    SetCheckSize(source->GetCheckSize());
    SetCheckCode(source->GetCheckCode());
    SetCheckMessage(source->GetCheckMessage());
    SetState(source->GetState());
    SetMethod(source->GetMethod());
    SetScore(source->GetScore());
    SetCheckOption(source->GetCheckOption());
    SetOption(source->GetOption());
}

CQbObject* CQbObject::GetTarget() const
{
    // A plain node stands for itself. IsAlias tests exactly this against the override.
    return const_cast<CQbObject*>(this);
}

CString CQbObject::GetStatusText() const
{
    // For example, a folder "News" with 3 children and 10 descendants gives 「News」, then " 3/10 ",
    // then its URL. Two spaces come before the count, since the literal ends in one space and the
    // format starts with one.
    CString text = "「" + GetDisplayTitle() + "」 ";
    if (const CQbObjectVector* children = GetChildren())
        text.AppendFormat(" %d/%d ", static_cast<int>(children->size()), GetDescendantCount());
    text += GetURL();
    return text;
}

CString CQbObject::Dump() const
{
    int level = 0;
    for (const CQbObject* p = GetParent(); p; p = p->GetParent())
        ++level;
    CString text;
    text.Format("ID=%d, Title=%s, URL=%s, Comment=%s, Level=%d, Children=%d", ID,
        OwnText(CNodeTexts::Title).GetString(), OwnText(CNodeTexts::Url).GetString(),
        OwnText(CNodeTexts::Comment).GetString(), level, ChildCount(this));
    return text;
}

int CQbObject::GetDescendantCount() const
{
    const CQbObjectVector* children = GetChildren();
    if (!children)
        return -1;
    int count = 0;
    for (const CQbObject* child : *children) {
        const int below = child->GetDescendantCount();
        // Each child counts once plus its own descendants, with a leaf's -1 counted as 0. For
        // example, a page and a folder holding two pages give 1 + (1 + 2) = 4.
        count += 1 + (below > 0 ? below : 0);
    }
    return count;
}

CString CQbObject::GetPathString(bool includeSelf) const
{
    CStringVector titles;
    if (includeSelf)
        titles.push_back(GetTitle());
    for (const CQbObject* p = GetParent(); p; p = p->GetParent())
        titles.push_back(p->GetTitle());
    // Titles are gathered from the node upward and then reversed, so the root comes first, as in
    // "Root/Sub/Page". Without includeSelf the result ends at the parent.
    std::reverse(titles.begin(), titles.end());
    return JoinStrings(titles, "/");
}

CString CQbObject::GetPropertyString(const char* key, const char* defaultValue) const
{
    // The options text is parsed on every call. An absent key gives defaultValue.
    CPropertyList list(GetCheckOption());
    CString value;
    if (list.Get(key, value))
        return value;
    return defaultValue;
}

bool CQbObject::HasPropertyValue(const char* key) const
{
    // Most nodes have no options at all: they are answered without a parse.
    const CString options = GetCheckOption();
    if (options.IsEmpty())
        return false;
    CPropertyList::Entry entry;
    // A raw value unescapes to an empty one only when it is empty itself.
    return CPropertyList(options).FindEntry(key, entry) && entry.end > entry.valueStart;
}

bool CQbObject::GetPropertyBool(const char* key, bool defaultValue) const
{
    const CString value = GetPropertyString(key, "");
    if (value.IsEmpty())
        return defaultValue;
    return value == "YES";
}

int CQbObject::GetPropertyInt(const char* key, int defaultValue) const
{
    // An absent key yields the formatted default, which WinAtoi reads back as the same number.
    return WinAtoi(GetPropertyString(key, FormatInt(defaultValue)));
}

bool CQbObject::SetPropertyString(const char* key, const char* value, const char* defaultValue)
{
    CPropertyList list(GetCheckOption());
    // A value equal to the default removes the key, so the options hold only non-default values.
    // For example, SetPropertyBool("CONVERTTIME", true, true) removes the key, and IsConvertTime
    // still answers true through its own default.
    if (CString(value) == defaultValue)
        list.Remove(key);
    else if (!list.Set(key, value))
        return false;
    // When Set fails, the options are not rewritten and false is returned. After a Remove, the
    // text is rewritten even if the key was absent.
    SetCheckOption(list.GetText());
    return true;
}

bool CQbObject::SetPropertyBool(const char* key, bool value, bool defaultValue)
{
    return SetPropertyString(key, BoolText(value), BoolText(defaultValue));
}

bool CQbObject::SetPropertyInt(const char* key, int value, int defaultValue)
{
    return SetPropertyString(key, FormatInt(value), FormatInt(defaultValue));
}

CString CQbObject::GetSearchString() const
{
    return GetPropertyString("SEARCH", "");
}
CString CQbObject::GetReplaceString() const
{
    return GetPropertyString("REPLACE", "");
}
int CQbObject::GetMatchIndex() const
{
    return GetPropertyInt("MATCHINDEX", 0);
}
CString CQbObject::GetRegOption() const
{
    return GetPropertyString("REGOPTION", "i");
}
bool CQbObject::IsConvertTime() const
{
    return GetPropertyBool("CONVERTTIME", true);
}
CString CQbObject::GetMatch() const
{
    return GetPropertyString("MATCH", "");
}
CString CQbObject::GetPath() const
{
    return GetPropertyString("PATH", "");
}
CString CQbObject::GetUser() const
{
    return GetPropertyString("USER", "");
}
CString CQbObject::GetPassword() const
{
    return GetPropertyString("PASSWORD", "");
}
bool CQbObject::IsNeedAuthentication() const
{
    return GetPropertyBool("NEEDAUTHENTICATION", false);
}
CString CQbObject::GetProxyURL() const
{
    return GetPropertyString("PROXYURL", "");
}

CString GetStateName(std::int32_t state)
{
    switch (state) {
    case STATE_NORMAL:
        return "通常";
    case STATE_UPDATED:
        return "更新";
    case STATE_CHECKING:
        return "チェック中";
    case STATE_DOWNLOADING:
        return "ダウンロード中";
    case STATE_ERROR:
        return "エラー";
    case STATE_TIMEOUT:
        return "タイムアウト";
    default:
        // Any state outside the six named ones gets the fallback name.
        return "不明";
    }
}

bool IsNormalOrUpdated(std::int32_t state)
{
    return state == STATE_NORMAL || state == STATE_UPDATED;
}

bool HasMethodFlag(const CQbObject* node, std::int32_t mask)
{
    return node && (node->GetMethod() & mask) != 0;
}

bool IsAlias(const CQbObject* node)
{
    // A null node is not an alias. Otherwise a node counts as one when GetTarget answers another
    // node, and an unlinked CQbLink answers null, so it counts too.
    return node && node->GetTarget() != node;
}

void DeleteDescendants(CQbObject* node)
{
    // The node itself is not deleted. It is left with an empty child list.
    CQbObjectVector* children = node ? node->GetChildren() : nullptr;
    if (!children)
        return;
    // An explicit stack: a deep tree read from a damaged file must not
    // exhaust the call stack. Each entry is deleted once its own children
    // are gone.
    std::vector<std::pair<CQbObject*, bool>> pending;
    // Children are pushed in reverse so that the first child is on top. The tree is then deleted
    // in document order, each folder after its subtree.
    for (auto it = children->rbegin(); it != children->rend(); ++it)
        pending.emplace_back(*it, false);
    children->clear();
    while (!pending.empty()) {
        auto [current, expanded] = pending.back();
        CQbObjectVector* below = current->GetChildren();
        if (expanded || !below || below->empty()) {
            pending.pop_back();
            // A folder's list is cleared before the delete, so its destructor, which releases only
            // the list, holds no deleted pointer.
            if (below)
                below->clear();
            delete current;
            continue;
        }
        // On its first visit a folder is marked and its children are pushed above it. It is
        // deleted on the second visit.
        pending.back().second = true;
        for (auto it = below->rbegin(); it != below->rend(); ++it)
            pending.emplace_back(*it, false);
    }
}
