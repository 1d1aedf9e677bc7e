/*
 * Implements the column catalogue as a fixed table indexed by column id, whose entries give the
 * name, the alignment and whether the title gets a "*" prefix. GetColumnText maps each id to one
 * node getter, formatting times with FormatDateTimeShort and numbers with Number. MakeLayout turns
 * an id list in display order and a width map into records, taking each id's sub-item from
 * GetColumnSubItem. GetColumnManager hands out the single shared instance.
 */
#include "ui/ColumnManager.h"

#include "model/DateTimeText.h"
#include "model/QbObject.h"

#include <algorithm>
#include <charconv>

namespace {

struct ColumnEntry
{
    const char* name;
    bool rightAligned;
    // Shows a node property: the title carries "*" in front.
    bool property;
};

// The row index is the column id, so the entries must stay in the order that the cases of
// GetColumnText use.
const ColumnEntry kColumns[kColumnCount] = {
    {"タイトル", false, false},
    {"URL", false, false},
    {"コメント", false, false},
    {"追加日時", false, false},
    {"変更日時", false, false},
    {"更新日時", false, false},
    {"訪問日時", false, false},
    {"回数", true, false},
    {"重要度", true, false},
    {"スコア", true, false},
    {"チェックするURL", false, false},
    {"コード", true, false},
    {"情報", false, false},
    {"サイズ", true, false},
    {"ID", true, false},
    {"場所", false, false},
    {"検索文字列", false, true},
    {"置換文字列", false, true},
    {"一致文字列", false, true},
    {"プロキシ", false, true},
    {"認証", false, true},
    {"ユーザー", false, true},
    {"パスワード", false, true},
    {"時刻変換", false, true},
    {"マッチ位置", false, true},
    {"正規表現オプション", false, true},
    {"保存場所", false, true},
};

bool IsCatalogueId(int id)
{
    // Guards every index into kColumns.
    return id >= 0 && id < kColumnCount;
}

// "%d" without the printf machinery: a list formats several numbers in each
// of thousands of rows.
CString Number(int value)
{
    char digits[16];
    // Sixteen chars hold any 32-bit int (-2147483648 takes 11). to_chars writes no terminator, so
    // the length goes to CString explicitly.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return CString(digits, static_cast<int>(end.ptr - digits));
}

} // namespace

CString CColumnManager::GetColumnTitle(int id) const
{
    if (!IsCatalogueId(id))
        return CString();
    const ColumnEntry& entry = kColumns[id];
    // A property column gets "*" in front of its name, as for id 16; id 0 gets its bare name.
    return entry.property ? CString("*") + entry.name : CString(entry.name);
}

bool CColumnManager::IsRightAligned(int id) const
{
    return IsCatalogueId(id) && kColumns[id].rightAligned;
}

CString CColumnManager::GetColumnText(const CQbObject* node, int id) const
{
    if (!node)
        return CString();
    switch (id) {
    case 0:
        return node->GetDisplayTitle();
    case 1:
        return node->GetURL();
    case 2:
        return node->GetComment();
    case 3:
        return FormatDateTimeShort(node->GetAddTime());
    case 4:
        return FormatDateTimeShort(node->GetModifyTime());
    case 5:
        return FormatDateTimeShort(node->GetUpdateTime());
    case 6:
        return FormatDateTimeShort(node->GetVisitTime());
    case 7:
        return Number(node->GetVisitCount());
    case 8:
        return Number(node->GetRank());
    case 9:
        return Number(node->GetScore());
    case 10:
        return node->GetCheckURL();
    case 11:
        return Number(node->GetCheckCode());
    case 12:
        return node->GetCheckMessage();
    case 13:
        return Number(node->GetCheckSize());
    case 14:
        // A negative node id shows "-" instead of the number.
        return node->GetID() < 0 ? CString("-") : Number(node->GetID());
    case 15:
        return node->GetPathString(false);
    case 16:
        return node->GetSearchString();
    case 17:
        return node->GetReplaceString();
    case 18:
        return node->GetMatch();
    case 19:
        return node->GetProxyURL();
    case 20:
        // Flag columns show "1" or "0".
        return Number(node->IsNeedAuthentication() ? 1 : 0);
    case 21:
        return node->GetUser();
    case 22:
        return node->GetPassword();
    case 23:
        return Number(node->IsConvertTime() ? 1 : 0);
    case 24:
        return Number(node->GetMatchIndex());
    case 25:
        return node->GetRegOption();
    case 26:
        return node->GetPath();
    default:
        // Ids outside 0 to 26 show empty text.
        return CString();
    }
}

CColumnRecord CColumnManager::MakeColumn(
    int id, int subItem, const CQuibelConfig::WidthMap& widths) const
{
    CColumnRecord record;
    record.id = id;
    record.subItem = subItem;
    const auto width = widths.find(id);
    // The width is -1 when the map lacks the id, which CColumnRecord treats as no stored width.
    record.width = width == widths.end() ? -1 : width->second;
    record.title = GetColumnTitle(id);
    record.rightAligned = IsRightAligned(id) ? 1 : 0;
    return record;
}

CColumnLayout CColumnManager::MakeLayout(
    const IntVector& ids, const CQuibelConfig::WidthMap& widths) const
{
    CColumnLayout layout;
    for (int id : ids)
        layout.Add(MakeColumn(id, GetColumnSubItem(ids, id), widths));
    return layout;
}

CColumnManager& GetColumnManager()
{
    // A function-local static: it is built on the first call, and C++11 makes that initialisation
    // thread-safe.
    static CColumnManager manager;
    return manager;
}

int GetColumnSubItem(const IntVector& ids, int id)
{
    const IntVector order = TitleFirst(ids);
    const auto found = std::find(order.begin(), order.end(), id);
    // The result is -1 when the id is not in the list; otherwise it is the id's index in the
    // title-first copy.
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}
