// Small trees for the model tests: an owner that deletes a subtree the way
// the program does.
#pragma once

#include "model/QbFolder.h"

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

// Appends the node to the folder; the folder owns it from then on.
template <typename Node> Node* AddChild(CQbObject* folder, Node* node)
{
    folder->InsertChild(node, nullptr);
    return node;
}
