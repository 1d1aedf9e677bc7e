// The page-save listener of a document window as the page-save command sees
// it. Before each run the command tells it the document and the nodes whose
// pages the run saves; the listener marks them while the run goes on, records
// each saved start page in its nodes' "PATH" (only a page whose file was
// written: a job without a local name or with RESULT_ERRORSAVE was not saved)
// and deletes every job of the run when it hears of the run's end. The
// document window's listener implements it.
#pragma once

#include "checker/Downloader.h"
#include "model/QbObject.h"

class CQuibelDoc;

class CQbDownloaderListener : public CDownloaderListener
{
public:
    // Not owned; the document outlives the run.
    virtual void SetDocument(CQuibelDoc* document) = 0;
    // A copy; not owned.
    virtual void SetSavedNodes(const CQbObjectVector& nodes) = 0;
};
