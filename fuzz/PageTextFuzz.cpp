// The texts taken from a fetched page: its title, its digest (an entry's
// comment) and the whole page as the body view shows it.
#include "checker/CheckerConfig.h"
#include "checker/CheckerLog.h"
#include "checker/PageText.h"
#include "model/CheckResult.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Fails when the title, taken from the body together with the headers, holds a CR or LF, or begins
// or ends with a space or tab; an empty title passes the end test.
void CheckTitle(const fuzz::PageInput& page)
{
    const std::string title = ExtractTitle(page.body, page.headers).Str();
    fuzz::RequireWholeCp932("a title is whole code page 932 characters", title);
    if (title.find_first_of("\r\n") != std::string::npos)
        fuzz::Fail("a title holds no line break", title);
    if (!title.empty() && (IsSpaceOrTab(title.front()) || IsSpaceOrTab(title.back())))
        fuzz::Fail("a title is trimmed", title);
}

// An empty digest passes every check here, since the tests of its ends only run on a non-empty
// one.
void CheckDigest(const fuzz::PageInput& page)
{
    const std::string digest = HtmlToText(page.body, page.headers).Str();
    fuzz::RequireWholeCp932("a digest is whole code page 932 characters", digest);
    if (digest.size() > 200)
        fuzz::Fail("a digest is at most 200 bytes", digest);
    // Every run of white space is one blank, none at the ends.
    if (digest.find_first_of("\t\n\v\f\r") != std::string::npos
        || digest.find("  ") != std::string::npos
        || (!digest.empty() && (digest.front() == ' ' || digest.back() == ' ')))
        fuzz::Fail("a digest's blanks are single spaces between words", digest);
}

void CheckSource(const fuzz::PageInput& page)
{
    // The result gets a fixed address and the input's headers and body, so the body view is made
    // as for a fetched page.
    CCheckResult result;
    result.url = "http://site.test/page.html";
    result.headers = page.headers;
    result.body.assign(page.body.begin(), page.body.end());
    const std::string shown = PageTextOfResult(result, PAGE_TEXT_SOURCE).Str();
    fuzz::RequireWholeCp932("the body view is whole code page 932 characters", shown);
    // Each LF is checked in turn; one at index 0 fails because no CR can come before it, while a
    // CR with no LF after it is not checked.
    for (std::size_t at = shown.find('\n'); at != std::string::npos;
         at = shown.find('\n', at + 1)) {
        if (at == 0 || shown[at - 1] != '\r')
            fuzz::Fail("the body view's lines end in CR LF", shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    // Log lines go to a writer that drops them.
    SetCheckerLogWriter([](const CString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // All three checks read the same split of the input into headers and body.
    const fuzz::PageInput page = fuzz::SplitPageInput(data, size);
    CheckTitle(page);
    CheckDigest(page);
    CheckSource(page);
    return 0;
}
