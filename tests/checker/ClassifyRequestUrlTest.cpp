/*
 * Checks how ClassifyRequestUrl sorts a request's URL: http and https with a host are web; file
 * and about are local; other schemes, an empty URL and an http URL with no host are other.
 */
#include "checker/ClassifyRequestUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyRequestUrlTest, WebLocalAndOther)
{
    struct
    {
        const char* url;
        int expected;
    } cases[] = {
        {"http://example.com/", REQUEST_URL_WEB},
        {"https://example.com/a?b#c", REQUEST_URL_WEB},
        {"file:///home/page.html", REQUEST_URL_LOCAL},
        {"about:blank", REQUEST_URL_LOCAL},
        {"ftp://example.com/", REQUEST_URL_OTHER},
        {"mailto:me@example.com", REQUEST_URL_OTHER},
        {"", REQUEST_URL_OTHER},
        {"http://", REQUEST_URL_OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyRequestUrl(CCheckRequest(c.url)), c.expected) << c.url;
}

} // namespace
