// One entry of a document's tree: the attributes of a web favorite, its dates
// and counters, the user's importance, the last link check, its state, its
// check flags and its property list. The five kinds derive from it.
//
// Everything reads and writes attributes through the virtual operations, so
// that an alias (CQbLink) can stand in for its target without its callers
// knowing.
#pragma once

#include "model/Composite.h"
#include "model/NodeArena.h"
#include "model/NodeTexts.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <vector>

class CQbObject;
class CQbVisitor;

using CQbObjectVector = std::vector<CQbObject*>;

// Object states.
constexpr std::int32_t STATE_NORMAL = 0;
constexpr std::int32_t STATE_UPDATED = 1;
constexpr std::int32_t STATE_CHECKING = 2;
constexpr std::int32_t STATE_DOWNLOADING = 3;
constexpr std::int32_t STATE_ERROR = 4;
constexpr std::int32_t STATE_TIMEOUT = 5;

// Check flags: which requests may judge the node and how an update is judged.
constexpr std::int32_t METHOD_HEAD = 1;
constexpr std::int32_t METHOD_GET = 2;
constexpr std::int32_t METHOD_DATE = 4;
constexpr std::int32_t METHOD_SIZE = 8;
constexpr std::int32_t METHOD_REGEX = 16;
constexpr std::int32_t METHOD_REQUEST_MASK = 3;
constexpr std::int32_t METHOD_JUDGE_MASK = 28;
constexpr std::int32_t METHOD_DEFAULT = 15;

// Node kinds as GetType answers them.
constexpr std::int32_t OBJECT_TYPE_URL = 1;
constexpr std::int32_t OBJECT_TYPE_FOLDER = 2;
constexpr std::int32_t OBJECT_TYPE_LINK = 3;
constexpr std::int32_t OBJECT_TYPE_SEPARATOR = 4;
constexpr std::int32_t OBJECT_TYPE_VIRTUALFOLDER = 5;

// The values of a node as a data file stores them, for a node read from one
// and built in one step; each starts at the value an absent key stands for.
// The members follow the order of the node's own.
struct CStoredValues
{
    std::int32_t id = -1;
    std::int32_t addTime = 0;
    std::int32_t modifyTime = 0;
    std::int32_t updateTime = 0;
    std::int32_t visitTime = 0;
    std::int32_t visitCount = 0;
    std::int32_t rank = 0;
    std::int32_t checkSize = 0;
    std::int32_t checkCode = 0;
    std::int32_t state = STATE_NORMAL;
    std::int32_t method = METHOD_DEFAULT;
    std::int32_t score = 0;
};

class CQbObject : public CComposite<CQbObject>
{
public:
    // Times are seconds since 1970; an add or modify time of 0 becomes now.
    CQbObject(const CString& title, const CString& url, const CString& comment,
        std::int32_t addTime, std::int32_t modifyTime, std::int32_t updateTime,
        std::int32_t visitTime, std::int32_t visitCount);
    // A node read from a data file, with the same rule for its times. Its
    // texts are laid out in `storage` of CNodeTexts::BlockSize bytes, which
    // lies beside the node and lives as long as it (see CNodeArena).
    CQbObject(const CStoredValues& values, const std::string_view (&texts)[CNodeTexts::FieldCount],
        char* storage);
    CQbObject& operator=(const CQbObject&) = delete;

    // Nodes come from the heap one by one, or from the arena of a tree being
    // read (`new (arena, extra) CQbURL(...)`); either kind is deleted alike.
    static void* operator new(std::size_t size) { return CNodeArena::Allocate(size); }
    static void* operator new(std::size_t size, CNodeArena& arena, CNodeArena::Extra& extra)
    {
        return CNodeArena::Allocate(size, arena, extra);
    }
    static void operator delete(void* node) noexcept { CNodeArena::Release(node); }
    static void operator delete(void* node, CNodeArena&, CNodeArena::Extra&) noexcept
    {
        CNodeArena::Release(node);
    }

    virtual void SetID(std::int32_t id);
    virtual std::int32_t GetID() const;
    virtual void SetTitle(const CString& title);
    virtual CString GetTitle() const;
    virtual CString GetDisplayTitle() const;
    virtual void SetURL(const CString& url);
    virtual CString GetURL() const;
    virtual void SetComment(const CString& comment);
    virtual CString GetComment() const;
    virtual void SetAddTime(std::int32_t time);
    virtual std::int32_t GetAddTime() const;
    virtual void SetModifyTime(std::int32_t time);
    virtual std::int32_t GetModifyTime() const;
    virtual void SetUpdateTime(std::int32_t time);
    virtual std::int32_t GetUpdateTime() const;
    virtual void SetVisitTime(std::int32_t time);
    virtual std::int32_t GetVisitTime() const;
    virtual void SetVisitCount(std::int32_t count);
    virtual std::int32_t GetVisitCount() const;
    virtual void SetRank(std::int32_t rank);
    virtual std::int32_t GetRank() const;
    virtual std::int32_t GetScore() const;
    virtual void SetScore(std::int32_t score);
    // The check URL, or the URL when the check URL is empty.
    virtual CString GetCheckURLOrURL() const;
    // GetCheckURLOrURL is not empty, without copying it out: the command
    // states ask it of every selected entry.
    bool HasCheckURLOrURL() const;
    virtual CString GetCheckURL() const;
    virtual void SetCheckURL(const CString& url);
    virtual void SetCheckCode(std::int32_t code);
    virtual std::int32_t GetCheckCode() const;
    virtual void SetCheckSize(std::int32_t size);
    virtual std::int32_t GetCheckSize() const;
    virtual void SetCheckMessage(const CString& message);
    virtual CString GetCheckMessage() const;
    virtual void SetState(std::int32_t state);
    virtual std::int32_t GetState() const;
    virtual std::int32_t GetMethod() const;
    virtual void SetMethod(std::int32_t method);
    virtual void SetOption(const CString& option);
    virtual CString GetOption() const;
    // The node's property list (see CPropertyList).
    virtual void SetCheckOption(const CString& checkOption);
    virtual CString GetCheckOption() const;
    // False keeps a node out of data files; every kind answers true.
    virtual bool IsPersistent() const;
    // Same kind, same attributes and, pairwise, the same subtrees.
    virtual bool DeepEquals(const CQbObject* other) const;
    // Same kind and same attributes (ID and parent are not compared).
    virtual bool Equals(const CQbObject* other) const;
    virtual bool AttributesEqual(const CQbObject* other) const;
    // A new node (owned by the caller) equal to this one in every field, the
    // parent pointer included, with ID -1. It is in no child list: a caller
    // that inserts it clears its parent first.
    virtual CQbObject* Clone() const = 0;
    // Like Clone, without children.
    virtual CQbObject* CloneShallow() const;
    // Takes every attribute of `source` through the setters; ID, parent and
    // children stay.
    virtual void CopyAttributes(const CQbObject* source);
    virtual void Accept(CQbVisitor& visitor) = 0;
    virtual std::int32_t GetType() const = 0;
    // The node this one stands for: itself, except for an alias.
    virtual CQbObject* GetTarget() const;
    // "「title」 ", the counts of a container, then the URL: status bar and log.
    virtual CString GetStatusText() const;
    // Debugging output only.
    virtual CString Dump() const;

    // Every text of the node itself in one step, for a node being built from
    // a stored record: title, URL, comment, check URL, check message, check
    // option and option. They are kept in `storage` (CNodeTexts::AssignIn),
    // which lies beside the node and lives as long as it.
    void SetStoredTexts(const std::string_view (&texts)[CNodeTexts::FieldCount], char* storage);

    // -1 for a node without a child list.
    int GetDescendantCount() const;
    // Titles from the root down, joined by "/"; the node's own title last
    // when includeSelf is set.
    CString GetPathString(bool includeSelf) const;

    // The property list of the node, read and written through
    // GetCheckOption/SetCheckOption, so that an alias acts on its target.
    CString GetPropertyString(const char* key, const char* defaultValue) const;
    // True exactly for "YES"; the default when the key is absent or empty.
    bool GetPropertyBool(const char* key, bool defaultValue) const;
    int GetPropertyInt(const char* key, int defaultValue) const;
    // True when the key's value is not empty (GetPropertyString with an
    // empty default would not be), without copying the value out.
    bool HasPropertyValue(const char* key) const;
    // A value equal to its default removes the entry. False, with the list
    // unchanged, when the value cannot be stored so that it and the others
    // read back (CPropertyList::Set): the caller tells the user.
    bool SetPropertyString(const char* key, const char* value, const char* defaultValue);
    bool SetPropertyBool(const char* key, bool value, bool defaultValue);
    bool SetPropertyInt(const char* key, int value, int defaultValue);

    CString GetSearchString() const;
    CString GetReplaceString() const;
    int GetMatchIndex() const;
    CString GetRegOption() const;
    bool IsConvertTime() const;
    CString GetMatch() const;
    // The node's own stored text where it lies, valid until the text
    // changes: for a writer of many nodes, without the copy the virtual
    // getters make. An alias's own texts are not its original's.
    std::string_view GetOwnText(CNodeTexts::Field field) const { return Texts.Get(field); }
    // Every one of them at once, in field order.
    void GetOwnTexts(std::string_view (&texts)[CNodeTexts::FieldCount]) const
    {
        Texts.GetAll(texts);
    }

    CString GetPath() const;
    CString GetUser() const;
    // The stored (transformed) form.
    CString GetPassword() const;
    bool IsNeedAuthentication() const;
    CString GetProxyURL() const;

protected:
    // Copies every field, the parent pointer included: the base of Clone.
    CQbObject(const CQbObject& other) = default;

    // The node's own texts, whatever an alias forwards.
    CString OwnText(CNodeTexts::Field field) const;

    std::int32_t ID = -1;
    std::int32_t AddTime;
    std::int32_t ModifyTime;
    std::int32_t UpdateTime;
    std::int32_t VisitTime;
    std::int32_t VisitCount;
    std::int32_t Rank = 0;
    std::int32_t CheckSize = 0;
    std::int32_t CheckCode = 0;
    std::int32_t State = STATE_NORMAL;
    std::int32_t Method = METHOD_DEFAULT;
    std::int32_t Score = 0;
    // Title, URL, comment, check URL, check message, check option and option.
    CNodeTexts Texts;
};

// "通常", "更新", ... for the object states; "不明" for any other value.
CString GetStateName(std::int32_t state);
bool IsNormalOrUpdated(std::int32_t state);
// True when the node's check flags share a bit with the mask.
bool HasMethodFlag(const CQbObject* node, std::int32_t mask);
// True for every alias, linked or not.
bool IsAlias(const CQbObject* node);

// Deletes every descendant of the node, each child after its own descendants,
// and empties the node's child list; the node itself stays. A node without a
// child list is left alone.
void DeleteDescendants(CQbObject* node);
