// The parent link and the ordered child list shared by every tree of the
// program (bookmark nodes, page-save jobs). T is the derived node class.
//
// A container owns its children, but no destructor deletes them: whoever
// deletes a subtree deletes the descendants first (DeleteDescendants).
#pragma once

#include "model/NodeSet.h"

#include <algorithm>
#include <vector>

// True when the nodes are entries of the list in the list's order, each
// once. A selection comes in its folder's order as a rule: an edit over it
// then walks the folder's list beside it instead of making a table of it.
template <typename T> bool IsInListOrder(const std::vector<T*>& list, const std::vector<T*>& nodes)
{
    std::size_t next = 0;
    for (auto entry = list.begin(); entry != list.end() && next < nodes.size(); ++entry) {
        if (*entry == nodes[next])
            ++next;
    }
    return next == nodes.size();
}

template <typename T> class CComposite
{
public:
    using ChildVector = std::vector<T*>;

    CComposite() = default;

    // The child list; null for every node that cannot hold children. A
    // const node hands out its list like its parent: the tree is a graph of
    // pointers, constness does not travel along it. Its slot in the table of
    // virtual operations comes before the destructor's.
    virtual ChildVector* GetChildren() const { return nullptr; }
    virtual ~CComposite() = default;
    virtual void SetParent(T* node) { parent = node; }
    virtual T* GetParent() const { return parent; }

    // Inserts the parentless nodes, in list order, as one block in front of
    // `before` (at the end when `before` is null or not a child). False, with
    // nothing changed, when this node has no child list, the list is empty, a
    // node already has a parent, a node is listed twice, or a node is this
    // node or one of its ancestors (the tree would become a cycle).
    bool InsertChildren(const std::vector<T*>& nodes, T* before)
    {
        ChildVector* children = GetChildren();
        if (!children || nodes.empty())
            return false;
        CNodeSet seen(nodes.size());
        for (T* node : nodes) {
            if (!node || node->GetParent() || !seen.Insert(node) || IsSelfOrAncestor(node))
                return false;
        }
        for (T* node : nodes)
            node->SetParent(Self());
        auto position = std::find(children->begin(), children->end(), before);
        if (!before)
            position = children->end();
        children->insert(position, nodes.begin(), nodes.end());
        return true;
    }

    bool InsertChild(T* node, T* before) { return InsertChildren(std::vector<T*> {node}, before); }

    // Detaches the listed children (their parent cleared) without deleting
    // them; the others keep their order. False, with nothing changed, when
    // this node has no child list or a listed node's parent is not this node.
    bool RemoveChildren(const std::vector<T*>& nodes)
    {
        ChildVector* children = GetChildren();
        if (!children)
            return false;
        for (T* node : nodes) {
            if (!node || node->GetParent() != Self())
                return false;
        }
        const bool inOrder = IsInListOrder(*children, nodes);
        for (T* node : nodes)
            node->SetParent(nullptr);
        if (inOrder) {
            std::size_t next = 0;
            children->erase(std::remove_if(children->begin(), children->end(),
                                [&](T* child) {
                                    if (next == nodes.size() || child != nodes[next])
                                        return false;
                                    ++next;
                                    return true;
                                }),
                children->end());
            return true;
        }
        const CNodeSet removed(nodes.begin(), nodes.end());
        children->erase(std::remove_if(children->begin(), children->end(),
                            [&removed](T* child) { return removed.Contains(child); }),
            children->end());
        return true;
    }

    // Puts the parentless `node` where `oldChild` stood; `oldChild` is
    // detached, not deleted. False, with nothing changed, when this node has
    // no child list, `node` is null, has a parent or is this node or one of
    // its ancestors, or `oldChild` is not a child.
    bool ReplaceChild(T* oldChild, T* node)
    {
        ChildVector* children = GetChildren();
        if (!children || !node || node->GetParent() || IsSelfOrAncestor(node))
            return false;
        if (std::find(children->begin(), children->end(), oldChild) == children->end())
            return false;
        T* following = GetNextChild(oldChild);
        if (!RemoveChildren(std::vector<T*> {oldChild}))
            return false;
        return InsertChild(node, following);
    }

    // Replaces the child order. False, with nothing changed, unless `order`
    // is a permutation of the children: a shorter, longer or repeating list
    // would lose children.
    bool ReorderChildren(const std::vector<T*>& order)
    {
        ChildVector* children = GetChildren();
        if (!children || order.size() != children->size())
            return false;
        const CNodeSet current(children->begin(), children->end());
        CNodeSet seen(order.size());
        for (T* node : order) {
            if (!current.Contains(node) || !seen.Insert(node))
                return false;
        }
        *children = order;
        return true;
    }

    // The child after `child`; null when there is none or `child` is not a child.
    T* GetNextChild(const T* child) const
    {
        const ChildVector* children = GetChildren();
        if (!children)
            return nullptr;
        auto position = std::find(children->begin(), children->end(), child);
        if (position == children->end() || position + 1 == children->end())
            return nullptr;
        return *(position + 1);
    }

    // Position in the parent's child list; -1 without a parent or when the
    // parent does not list this node (a clone still names its source's parent).
    int GetIndex() const
    {
        const T* owner = GetParent();
        const ChildVector* siblings = owner ? owner->GetChildren() : nullptr;
        if (!siblings)
            return -1;
        auto position = std::find(siblings->begin(), siblings->end(), Self());
        if (position == siblings->end())
            return -1;
        return static_cast<int>(position - siblings->begin());
    }

protected:
    CComposite(const CComposite&) = default;
    CComposite& operator=(const CComposite&) = default;

    T* parent = nullptr;

private:
    T* Self() const { return static_cast<T*>(const_cast<CComposite*>(this)); }

    bool IsSelfOrAncestor(const T* node) const
    {
        for (const T* p = Self(); p; p = p->GetParent()) {
            if (p == node)
                return true;
        }
        return false;
    }
};
