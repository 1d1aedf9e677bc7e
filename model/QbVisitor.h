// Code that behaves differently for each node kind passes a visitor to the
// node's Accept instead of testing type codes; the node calls the visit of
// its own kind with itself.
#pragma once

class CQbObject;

class CQbVisitor
{
public:
    virtual ~CQbVisitor() = default;
    virtual void VisitURL(CQbObject& node) = 0;
    virtual void VisitFolder(CQbObject& node) = 0;
    virtual void VisitLink(CQbObject& node) = 0;
    virtual void VisitVirtualFolder(CQbObject& node) = 0;
    virtual void VisitSeparator(CQbObject& node) = 0;
};
