// One page or resource of a page-save run. The starter makes a job for each
// page to save; the workers add a job for each linked page or resource they
// download. A job belongs to the run's queue from the moment it is queued
// until the run's listener deletes it at the end of the run.
#pragma once

#include "model/Composite.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A captured page comes as the browser copied it, in the clipboard's UTF-8
// whatever set the page named for itself: it is read as a response with
// these headers.
constexpr char kCapturedPageHeaders[] = "content-type: text/html; charset=UTF-8\r\n";

// The time the save of one page may take: the transfer time limit, counted
// only while one of the page's jobs (the page, its resources and frames, and
// theirs) runs. The time they wait in the queue behind other pages' jobs, or
// in a worker's pause, is no fault of the page's and is not counted, so many
// start pages saved at once each keep their own limit.
class CPageClock
{
public:
    explicit CPageClock(std::chrono::milliseconds limit);

    // A job of the page begins: the moment its requests must end, which is
    // past already once the page has used its time.
    std::chrono::steady_clock::time_point Start();
    // The job begun by the matching Start ends.
    void Stop();

private:
    std::mutex m_lock;
    const std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::duration m_spent {};
    // Jobs of the page running now, and since when one has been.
    int m_running = 0;
    std::chrono::steady_clock::time_point m_since;
};

class CWebPage : public CComposite<CWebPage>
{
public:
    // `content` is the page as captured (see kCapturedPageHeaders); empty
    // when it is to be fetched.
    CWebPage(const CString& url, const std::vector<BYTE>& content);
    ~CWebPage() override;

    // Child jobs go to the run's queue, never into this list.
    ChildVector* GetChildren() const override { return &m_children; }

    // The absolute URL to fetch, without its fragment.
    CString url;
    // Where the file lies below the save folder ("/"-separated), once saved;
    // for a file or "about" URL the URL itself. A linked job is queued with
    // the name its page gave the link; every job keeps a name only once its
    // file is written, and none when it could not be saved.
    CString localName;
    std::vector<BYTE> content;
    // The start page's credentials ("NEEDAUTHENTICATION", "USER" and the
    // plain password); a linked job has none of its own.
    BOOL needAuthentication = FALSE;
    CString user;
    CString password;
    // 0 for a start page; a linked job is one more than the page linking it.
    std::int32_t level = 0;
    // 0 for a start page; the kind of link a linked job was found under.
    std::int32_t linkKind = 0;
    // The clock of the page this job is part of: made when a page's save
    // begins (none while the transfer time limit is 0) and carried on to its
    // resources and frames, so that a page with all its parts is saved within
    // one limit. A linked page is a page of its own, with its own clock.
    std::shared_ptr<CPageClock> clock;

private:
    mutable ChildVector m_children;
};
