// An editing controller for the result lists and run listeners: it answers
// the Can operations as the test sets them and records every operation.
#pragma once

#include "document/QbEditorFace.h"
#include "model/QbDoc.h"

#include <string>
#include <vector>

// Each Can query returns its public flag, and every flag starts TRUE, so a test greys one
// operation by setting that flag to FALSE. Each action only appends its name to calls and never
// reads the flag, so a count in calls shows whether the list ran an operation that was greyed.
class CFakeEditor : public CQbEditorFace
{
public:
    explicit CFakeEditor(CQbDoc* document = nullptr)
        : document(document)
    {
    }

    // Returns the document given at construction, which is nullptr by default; the flat list tests
    // hand a second editor another document to stand for a different controller.
    CQbDoc* GetActiveDocument() override { return document; }
    void ActivateListView() override { calls.push_back("ActivateListView"); }
    void ShowObject(CQbObject* node) override
    {
        calls.push_back("ShowObject");
        shown.push_back(node);
    }
    BOOL CanCopy() override { return canCopy; }
    void Copy() override { calls.push_back("Copy"); }
    BOOL CanDelete() override { return canDelete; }
    void Delete() override { calls.push_back("Delete"); }
    BOOL CanShowProperties() override { return canShowProperties; }
    void ShowProperties() override { calls.push_back("ShowProperties"); }
    BOOL CanBrowse() override { return canBrowse; }
    void Browse() override { calls.push_back("Browse"); }
    BOOL CanDrag() override { return canDrag; }
    void Drag() override { calls.push_back("Drag"); }
    void ShowFetchedHeaders(CQbObject* node, const CCheckResult& result) override
    {
        calls.push_back("ShowFetchedHeaders");
        shown.push_back(node);
        // Only the header text is kept, as a std::string; each later call overwrites it, and
        // ShowFetchedBody leaves it as it was.
        fetched = result.headers.GetString();
    }
    void ShowFetchedBody(CQbObject* node, const CCheckResult&) override
    {
        calls.push_back("ShowFetchedBody");
        shown.push_back(node);
    }

    CQbDoc* document;
    BOOL canCopy = TRUE;
    BOOL canDelete = TRUE;
    BOOL canShowProperties = TRUE;
    BOOL canBrowse = TRUE;
    BOOL canDrag = TRUE;
    std::vector<std::string> calls;
    // Holds the nodes passed to ShowObject and to both ShowFetched methods, in call order, so a
    // test can match them against the names in calls.
    CQbObjectVector shown;
    std::string fetched;
};
