#include "checker/WebPage.h"

CWebPage::CWebPage(const CString& url, const std::vector<BYTE>& content)
    : url(url)
    , content(content)
{
}

CWebPage::~CWebPage() = default;
