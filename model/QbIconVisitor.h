// The image and the state overlay of a node in the tree and list views.
// Image and overlay numbers index the views' node image list.
#pragma once

#include "model/QbVisitor.h"

#include <cstdint>

class CQbIconVisitor : public CQbVisitor
{
public:
    void VisitURL(CQbObject& node) override;
    void VisitFolder(CQbObject& node) override;
    void VisitLink(CQbObject& node) override;
    void VisitVirtualFolder(CQbObject& node) override;
    void VisitSeparator(CQbObject& node) override;

    std::int32_t image = 3;
    // Set by a plain folder: the tree view then shows selectedImage when the
    // folder is selected.
    std::int32_t isFolder = 0;
    std::int32_t selectedImage = 1;
    std::int32_t overlay = 0;
};
