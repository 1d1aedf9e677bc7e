// The list view lets each folder accept one of these before it shows the
// folder's entries: a virtual folder rebuilds its results from the list
// view's document. Every other kind is left alone.
#pragma once

#include "model/QbVisitor.h"

#include <cstdint>

class CQbListViewFace;

class CQbEventVisitor : public CQbVisitor
{
public:
    CQbEventVisitor(CQbListViewFace* listView, std::int32_t value);

    void VisitURL(CQbObject& node) override;
    void VisitFolder(CQbObject& node) override;
    void VisitLink(CQbObject& node) override;
    void VisitVirtualFolder(CQbObject& node) override;
    void VisitSeparator(CQbObject& node) override;

    // Given by the list view (0); nothing reads it.
    std::int32_t value;
    CQbListViewFace* listView;
};
