// The documents open in this process, for the drag data: it names its
// document and its nodes by address, and such an address is used only when
// it equals a registered document or a node in that document's tree. The
// addresses are compared as numbers, never followed before they are found.
//
// Each document registers itself for as long as it is open (tests register
// stand-ins).
#pragma once

#include "model/QbObject.h"

#include <cstdint>
#include <vector>

class CQbDoc;

void RegisterOpenDocument(CQbDoc* document);
void UnregisterOpenDocument(CQbDoc* document);

// The registered document at the address; null when none is there.
CQbDoc* FindOpenDocument(std::uintptr_t address);
// For each address in order, the node of the document's tree (its root and
// all descendants) at that address; addresses of no such node are left out.
// Empty for a document that is not registered.
CQbObjectVector FindDocumentNodes(
    const CQbDoc* document, const std::vector<std::uintptr_t>& addresses);
// True when the node is in the tree of a registered document.
bool IsOpenDocumentNode(const CQbObject* node);

// Keeps a document registered while it lives.
class COpenDocumentRegistration
{
public:
    explicit COpenDocumentRegistration(CQbDoc* document)
        : document(document)
    {
        RegisterOpenDocument(document);
    }
    ~COpenDocumentRegistration() { UnregisterOpenDocument(document); }
    COpenDocumentRegistration(const COpenDocumentRegistration&) = delete;
    COpenDocumentRegistration& operator=(const COpenDocumentRegistration&) = delete;

private:
    CQbDoc* document;
};
