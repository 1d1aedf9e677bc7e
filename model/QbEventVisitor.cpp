/*
 * Prepares a folder for the list view. Only a virtual folder acts: it takes the list view's
 * document and rebuilds its results, while every other kind passes through untouched.
 */
#include "model/QbEventVisitor.h"

#include "model/QbListViewFace.h"
#include "model/QbVirtualFolder.h"
#include "platform/window/WaitCursor.h"

CQbEventVisitor::CQbEventVisitor(CQbListViewFace* listView, std::int32_t value)
    : value(value)
    , listView(listView)
{
}

void CQbEventVisitor::VisitURL(CQbObject&) { }

void CQbEventVisitor::VisitFolder(CQbObject&) { }

void CQbEventVisitor::VisitLink(CQbObject&) { }

void CQbEventVisitor::VisitSeparator(CQbObject&) { }

void CQbEventVisitor::VisitVirtualFolder(CQbObject& node)
{
    CQbVirtualFolder* folder = dynamic_cast<CQbVirtualFolder*>(&node);
    if (!folder)
        return;
    CWaitCursor wait;
    // The document is set again on every visit, and is null when there is no list view. The wait
    // cursor is held until the refresh returns.
    folder->SetDocument(listView ? listView->GetQbDoc() : nullptr);
    folder->Refresh();
}
