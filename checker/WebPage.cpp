#include "checker/WebPage.h"

CPageClock::CPageClock(std::chrono::milliseconds limit)
    : m_limit(limit)
{
}

std::chrono::steady_clock::time_point CPageClock::Start()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_running++ == 0)
        m_since = std::chrono::steady_clock::now();
    // Whatever other jobs of the page start or end meanwhile, the page's
    // time runs out at this moment as long as one of them runs.
    return m_since + (m_limit - m_spent);
}

void CPageClock::Stop()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_running > 0 && --m_running == 0)
        m_spent += std::chrono::steady_clock::now() - m_since;
}

CWebPage::CWebPage(const CString& url, const std::vector<BYTE>& content)
    : url(url)
    , content(content)
{
}

CWebPage::~CWebPage() = default;
