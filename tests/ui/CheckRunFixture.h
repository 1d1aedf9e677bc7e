// The main window's link-check driver with workers that answer from a
// script: a HEAD request (a node that allows HEAD) gets one answer, a GET
// another. Every other part of the run is real: the driver, its receiver
// window, the editing controller that starts and stops it with the settings
// of the run's kind, the worker's last steps on a result and the listeners
// it tells.
#pragma once

#include "checker/CheckerConfig.h"
#include "checker/PageText.h"
#include "checker/QbChecker.h"
#include "checker/QbCheckerThread.h"
#include "platform/threads/WinSync.h"
#include "support/FakeCheckWorker.h"

#include <atomic>
#include <string>

struct CScriptedAnswers
{
    CCheckResult head;
    CCheckResult get;
    // The workers ignore every request to stop; only termination ends them.
    bool stubborn = false;
    // A GET request is answered only when the run is asked to stop.
    bool holdGet = false;
    std::atomic<bool> begun {false};
};

// A successful answer with the time the server reported and the page.
inline CCheckResult Answer(std::int32_t time, const std::string& body = std::string())
{
    CCheckResult result;
    result.resultCode = RESULT_OK;
    result.httpStatus = 200;
    result.time = time;
    result.body.assign(body.begin(), body.end());
    return result;
}

class CScriptedWorker : public CFakeCheckWorker<CQbObject>
{
public:
    explicit CScriptedWorker(CScriptedAnswers& answers)
        : m_answers(answers)
    {
    }
    CCheckerThread* Clone() override
    {
        auto* clone = new CScriptedWorker(m_answers);
        ShareRunWith(*clone);
        return clone;
    }
    using CCheckerThread<CQbObject>::Check;
    CCheckResult Check(CQbObject* item) override
    {
        if (m_answers.stubborn) {
            m_answers.begun = true;
            Sleep(60000);
            return CCheckResult();
        }
        if (m_answers.holdGet && !(item->GetMethod() & METHOD_HEAD)) {
            m_answers.begun = true;
            if (m_stopEvent)
                WaitForSingleObject(*m_stopEvent, 60000);
            return CCheckResult();
        }
        CCheckResult result = (item->GetMethod() & METHOD_HEAD) ? m_answers.head : m_answers.get;
        // What a real worker takes from the page for the run, and what it
        // leaves of the page for the listeners of the run it was started
        // with.
        if (m_config && m_config->pageText != PAGE_TEXT_NONE)
            result.pageText = PageTextOfResult(result, m_config->pageText);
        DropBodyUnlessKept(m_config, result);
        return result;
    }
    BOOL IsActive() override { return TRUE; }
    void Abort() override { }

private:
    CScriptedAnswers& m_answers;
};

class CScriptedChecker : public CQbChecker
{
public:
    BOOL Start(const CQbObjectVector& items, Worker* prototype, CCheckerConfig* config) override
    {
        // The starter's worker would go to the network.
        auto* worker = new CScriptedWorker(answers);
        if (config && answers.stubborn)
            config->stopTimeout = 100;
        if (!CQbChecker::Start(items, worker, config)) {
            delete worker;
            return FALSE;
        }
        delete prototype;
        started = items;
        return TRUE;
    }

    CScriptedAnswers answers;
    // The items of the last run started.
    CQbObjectVector started;
};
