// Stand-ins for the document face, the list view and an outside holder of
// nodes: a tree with its link manager, nothing more.
#pragma once

#include "model/LinkManager.h"
#include "model/ObjectHolder.h"
#include "model/QbDoc.h"
#include "model/QbListViewFace.h"

#include <gtest/gtest.h>

#include <algorithm>

// A document that owns nothing: the test owns the tree. Edits are not part
// of these tests and fail them when called.
class CFakeDocument : public CQbDoc
{
public:
    explicit CFakeDocument(CQbObject* root)
        : root(root)
        , linkManager(root)
    {
    }

    void Remove(const CQbObjectVector&) override { ADD_FAILURE() << "Remove"; }
    void Insert(CQbObjectVector&, const CObjectSelection&, BOOL) override
    {
        ADD_FAILURE() << "Insert";
    }
    void Move(CQbDoc*, const CQbObjectVector&, const CObjectSelection&) override
    {
        ADD_FAILURE() << "Move";
    }
    void Modify(CQbObject*, CQbObject*) override { ADD_FAILURE() << "Modify"; }
    void Browse(const CQbObjectVector&, BOOL) override { ADD_FAILURE() << "Browse"; }
    void Sort(CQbObject*, const CQbObjectColumnComparator&) override { ADD_FAILURE() << "Sort"; }
    void NotifyRefresh(CQbObject*) override { ADD_FAILURE() << "NotifyRefresh"; }
    void ObjectsChanged(const CQbObjectVector&, const ChangeStateOptions&) override
    {
        ADD_FAILURE() << "ObjectsChanged";
    }
    CQbObject* GetRoot() const override { return root; }
    CLinkManager* GetLinkManager() const override { return &linkManager; }

    CQbObject* root;
    mutable CLinkManager linkManager;
};

class CFakeListView : public CQbListViewFace
{
public:
    explicit CFakeListView(CQbDoc* document)
        : document(document)
    {
    }

    CQbDoc* GetQbDoc() const override
    {
        ++documentRequests;
        if (onGetDocument)
            onGetDocument();
        return document;
    }

    CQbDoc* document;
    mutable int documentRequests = 0;
    void (*onGetDocument)() = nullptr;
};

// Holds the listed nodes while it lives, as the cut/copy buffer or an open
// property dialog would.
class CScopedHolder : public CObjectHolder
{
public:
    explicit CScopedHolder(CQbObjectVector nodes)
        : nodes(std::move(nodes))
    {
        AddObjectHolder(this);
    }
    ~CScopedHolder() override { RemoveObjectHolder(this); }
    CScopedHolder(const CScopedHolder&) = delete;
    CScopedHolder& operator=(const CScopedHolder&) = delete;

    bool HoldsObject(const CQbObject* node) const override
    {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    }

    CQbObjectVector nodes;
};
