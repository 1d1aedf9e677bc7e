// Small trees for the model tests: an owner that deletes a subtree the way
// the program does, and a stand-in for the virtual folder kind.
#pragma once

#include "model/QbFolder.h"
#include "model/QbVisitor.h"

#include <memory>

struct TreeDeleter
{
    void operator()(CQbObject* node) const
    {
        DeleteDescendants(node);
        delete node;
    }
};

// Owns a root (or any parentless node) and its subtree.
using TreePtr = std::unique_ptr<CQbObject, TreeDeleter>;

// A folder of kind 5 that visits as a virtual folder; the generated results
// of a real one are not needed here.
class CFakeVirtualFolder : public CQbFolder
{
public:
    explicit CFakeVirtualFolder(const CString& title = "")
        : CQbFolder(title)
    {
    }

    CQbObject* Clone() const override { return CloneShallow(); }
    CQbObject* CloneShallow() const override
    {
        CFakeVirtualFolder* copy = new CFakeVirtualFolder(*this);
        copy->SetID(-1);
        return copy;
    }
    void Accept(CQbVisitor& visitor) override { visitor.VisitVirtualFolder(*this); }
    std::int32_t GetType() const override { return OBJECT_TYPE_VIRTUALFOLDER; }

protected:
    CFakeVirtualFolder(const CFakeVirtualFolder& other) = default;
};

// Appends the node to the folder; the folder owns it from then on.
template <typename Node> Node* AddChild(CQbObject* folder, Node* node)
{
    folder->InsertChild(node, nullptr);
    return node;
}
