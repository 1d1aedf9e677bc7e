// An alias: a node that stands for another node of the document. While its
// target is present in the document (linked), every attribute operation goes
// to the target; while unlinked it shows its own fields and ignores changes.
// It never owns its target.
#pragma once

#include "model/NodeSet.h"
#include "model/QbObject.h"

using CQbObjectSet = CNodeSet;

// The own title of aliases made by the program, shown when the target is gone.
constexpr const char BROKEN_LINK_TITLE[] = "リンク先が取得できません";

class CQbLink : public CQbObject
{
public:
    explicit CQbLink(const CString& title = "", const CString& url = "",
        const CString& comment = "", std::int32_t addTime = 0, std::int32_t modifyTime = 0,
        std::int32_t updateTime = 0, std::int32_t visitTime = 0, std::int32_t visitCount = 0);

    void SetTitle(const CString& title) override;
    CString GetTitle() const override;
    // "<target's display title>へのショートカット" when linked, else the own title.
    CString GetDisplayTitle() const override;
    void SetURL(const CString& url) override;
    CString GetURL() const override;
    void SetComment(const CString& comment) override;
    CString GetComment() const override;
    void SetAddTime(std::int32_t time) override;
    std::int32_t GetAddTime() const override;
    void SetModifyTime(std::int32_t time) override;
    std::int32_t GetModifyTime() const override;
    void SetUpdateTime(std::int32_t time) override;
    std::int32_t GetUpdateTime() const override;
    void SetVisitTime(std::int32_t time) override;
    std::int32_t GetVisitTime() const override;
    void SetVisitCount(std::int32_t count) override;
    std::int32_t GetVisitCount() const override;
    void SetRank(std::int32_t rank) override;
    std::int32_t GetRank() const override;
    std::int32_t GetScore() const override;
    void SetScore(std::int32_t score) override;
    CString GetCheckURL() const override;
    void SetCheckURL(const CString& url) override;
    void SetCheckCode(std::int32_t code) override;
    std::int32_t GetCheckCode() const override;
    void SetCheckSize(std::int32_t size) override;
    std::int32_t GetCheckSize() const override;
    void SetCheckMessage(const CString& message) override;
    CString GetCheckMessage() const override;
    void SetState(std::int32_t state) override;
    std::int32_t GetState() const override;
    std::int32_t GetMethod() const override;
    void SetMethod(std::int32_t method) override;
    void SetOption(const CString& option) override;
    CString GetOption() const override;
    void SetCheckOption(const CString& checkOption) override;
    CString GetCheckOption() const override;

    // True only for an alias of the same target whose own title, URL,
    // comment, times and visit count are equal.
    bool DeepEquals(const CQbObject* other) const override;
    // Copies the alias itself, its target pointer and link state included.
    CQbObject* Clone() const override;
    // A copy of the target's own kind when linked; null otherwise.
    CQbObject* CloneShallow() const override;
    // Changes the target when linked; nothing otherwise.
    void CopyAttributes(const CQbObject* source) override;
    void Accept(CQbVisitor& visitor) override;
    std::int32_t GetType() const override;
    // The target when linked; null otherwise.
    CQbObject* GetTarget() const override;
    CString Dump() const override;

    // Aims the alias at a node without linking it; answers whether the node
    // has no child list (the icon of an alias of a leaf).
    bool SetOriginal(CQbObject* node);
    CQbObject* GetOriginal() const;
    void SetLinked(bool value);
    bool IsLinked() const;
    bool IsTargetLeaf() const;
    std::int32_t GetOriginalID() const;
    void SetOriginalID(std::int32_t id);
    // Takes the target's current ID while linked.
    void StoreOriginalID();
    // Linked when the target is one of the nodes and is no alias; otherwise
    // unlinked and without target. Answers the number of nodes given.
    int CheckOriginal(const CQbObjectVector& nodes);
    int CheckOriginalInSet(const CQbObjectSet& nodes);
    // The same against the roots and all their descendants.
    int CheckOriginalInTrees(const CQbObjectVector& roots);
    int CheckOriginalInTree(CQbObject* root);

protected:
    CQbLink(const CQbLink& other) = default;

private:
    // The node that attribute operations go to: the target while linked.
    CQbObject* Forward() const;
    bool CanBeOriginal(const CQbObject* node) const;
    void SetCheckedOriginal(bool found);

    CQbObject* pOriginal = nullptr;
    std::int32_t linked = 0;
    mutable CString displayTitle = BROKEN_LINK_TITLE;
    std::int32_t targetIsLeaf = 1;
    std::int32_t OriginalID = -1;
};
