// The page-save driver's hold on its jobs: a run ended by force tells no
// listener, so the jobs no listener will free are the driver's to free.
#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"

#include "support/EventPump.h"
#include "support/FakeCheckWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class CCountedJob : public CWebPage
{
public:
    CCountedJob(const char* url, std::atomic<int>& deleted)
        : CWebPage(url, {})
        , m_deleted(deleted)
    {
    }
    ~CCountedJob() override { ++m_deleted; }

private:
    std::atomic<int>& m_deleted;
};

// Queues a linked page, as a saving worker does, then ignores every request
// to stop; only termination ends it.
class CStubbornSaver : public CFakeCheckWorker<CWebPage>
{
public:
    explicit CStubbornSaver(std::atomic<int>& deleted)
        : m_deleted(deleted)
    {
    }
    CCheckerThread* Clone() override
    {
        auto* clone = new CStubbornSaver(m_deleted);
        ShareRunWith(*clone);
        return clone;
    }
    using CCheckerThread<CWebPage>::Check;
    CCheckResult Check(CWebPage*) override
    {
        {
            CSingleLock lock(&m_queue->lock, TRUE);
            m_queue->items.push_back(new CCountedJob("http://example.com/style.css", m_deleted));
        }
        begun = true;
        Sleep(60000);
        return CCheckResult();
    }
    BOOL IsActive() override { return TRUE; }
    void Abort() override { }

    std::atomic<bool> begun {false};

private:
    std::atomic<int>& m_deleted;
};

class CEndListener : public CDownloaderListener
{
public:
    void OnRunStarted(const std::vector<CWebPage*>&) override { }
    void OnItemStarted(CWebPage*) override { }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage*, const CCheckResult&) override { }
    void OnRunEnded(const std::vector<CWebPage*>&, BOOL) override { ended = true; }
    bool ended = false;
};

TEST(PageSaveDriverTest, ARunEndedByForceFreesItsJobs)
{
    for (const bool destroyDriver : {false, true}) {
        SCOPED_TRACE(destroyDriver ? "the driver destroyed" : "stopped by force");
        std::atomic<int> deleted {0};
        CEndListener listener;
        auto downloader = std::make_unique<CDownloader>();
        downloader->AddListener(&listener);
        auto* config = new CDownloaderConfig;
        config->threadCount = 1;
        config->pause = 0;
        config->stopTimeout = 100;
        auto* worker = new CStubbornSaver(deleted);
        ASSERT_TRUE(
            downloader->Start({new CCountedJob("http://example.com/", deleted)}, worker, config));
        ASSERT_TRUE(testenv::PumpUntil([worker] { return worker->begun.load(); }));

        if (destroyDriver)
            downloader.reset();
        else
            ASSERT_TRUE(downloader->Stop(FALSE, TRUE));
        EXPECT_EQ(deleted.load(), 2) << "the start page and the page it queued";
        EXPECT_FALSE(listener.ended);
    }
}

} // namespace
