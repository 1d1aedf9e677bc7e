/*
 * Checks that CompareStringJapanese gives an exact -1, 0 or 1 under a German default locale. It
 * treats null like empty text and compares digits as text, so "10" sorts before "9". It also
 * checks that calls from four threads at once agree.
 */
#include "platform/locale/Collation.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CollationTest, JapaneseOrderWhateverTheUsersLocale)
{
    // A default-constructed QLocale holds the current default, so this keeps it for the restore at
    // the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"a", "B", -1},
        {"B", "a", 1},
        {"abc", "abc", 0},
        {"", "a", -1},
        {"Z", "あ", -1},
        {"あ", "ア", -1},
        {"ア", "か", -1},
        {"ｶ", "き", -1},
        {"10", "9", -1},
        {nullptr, "", 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT lets the loop always reach the restore of the default locale,
        // even after a mismatch.
        EXPECT_EQ(CompareStringJapanese(c.a, c.b), c.order)
            << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
    QLocale::setDefault(saved);
}

TEST(CollationTest, WorksFromSeveralThreads)
{
    int results[4] = {};
    std::thread workers[4];
    for (int i = 0; i < 4; ++i) {
        // Each thread adds only to its own slot, so no lock is needed; 200 comparisons that each
        // return 1 must sum to exactly 200.
        workers[i] = std::thread([&results, i] {
            for (int n = 0; n < 200; ++n)
                results[i] += CompareStringJapanese("い", "あ");
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int result : results)
        EXPECT_EQ(result, 200);
}

} // namespace
