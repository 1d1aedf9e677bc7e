/*
 * Drives a CHistoryCombo against the application profile. LoadHistory binds the combo to a section
 * and key prefix and reads numbered keys such as Url0 and Url1; AddToHistory trims text and moves
 * a repeat to the top; SaveHistory writes the items back and stores the current text under a
 * last-text key. Each test starts under a fixed registry key and profile name, with a sorted
 * drop-down combo in the main window frame. TearDown deletes the whole section, so values stored
 * by one test never reach the next.
 */
#include "UiFixture.h"

#include "platform/settings/AppProfile.h"
#include "ui/HistoryCombo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr const char* kSection = "UrlHistory";

class HistoryComboTest : public testui::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        ASSERT_TRUE(m_combo.Create(
            WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, RECT {0, 0, 200, 24}, Frame(), 1001));
    }
    void TearDown() override
    {
        // A null key deletes the whole section in the profile API, so no stored history outlives
        // the test.
        AfxGetAppProfile().WriteProfileString(kSection, nullptr, nullptr);
        // The combo is a fixture member, so it is detached from the frame before the base
        // TearDown; otherwise Qt would delete it along with the frame.
        m_combo.setParent(nullptr);
        MainWindowTest::TearDown();
    }

    static CString Stored(const CString& key)
    {
        return AfxGetAppProfile().GetProfileString(kSection, key, "<none>");
    }
    static void Store(const CString& key, const CString& value)
    {
        AfxGetAppProfile().WriteProfileString(kSection, key, value);
    }
    std::vector<CString> Items()
    {
        std::vector<CString> items;
        CString text;
        for (int i = 0; i < m_combo.GetCount(); ++i) {
            m_combo.GetLBText(i, text);
            items.push_back(text);
        }
        return items;
    }
    CString WindowText()
    {
        CString text;
        m_combo.GetWindowText(text);
        return text;
    }

    CHistoryCombo m_combo;
};

TEST_F(HistoryComboTest, RepeatedTextMovesToTheTopAndStaleKeysGo)
{
    Store("Url2", "old two");
    Store("Url3", "old three");
    Store("Url999", "far");
    Store("Url1000", "beyond");
    Store("Other", "kept");
    // Url0 is not stored, so nothing loads, and ResetContent empties the combo anyway before the
    // additions.
    m_combo.LoadHistory(kSection, "Url", TRUE, "UrlLast");
    m_combo.ResetContent();
    m_combo.AddToHistory("a");
    m_combo.AddToHistory("b");
    // " A " is trimmed to "A" and matches "a" regardless of case. It replaces that item at the
    // top, so "b", "a" becomes "A", "b", and the selection moves to row 0.
    m_combo.AddToHistory(" A ");
    EXPECT_EQ(Items(), (std::vector<CString> {"A", "b"}));
    EXPECT_EQ(m_combo.GetCurSel(), 0);
    // Saving writes Url0 and Url1 and deletes Url2, Url3 and Url999. It leaves Url1000 and the
    // unrelated Other alone, and stores the current text "A" under UrlLast.
    m_combo.SaveHistory(FALSE);
    EXPECT_EQ(Stored("Url0"), "A");
    EXPECT_EQ(Stored("Url1"), "b");
    EXPECT_EQ(Stored("Url2"), "<none>");
    EXPECT_EQ(Stored("Url3"), "<none>");
    EXPECT_EQ(Stored("Url999"), "<none>");
    EXPECT_EQ(Stored("Url1000"), "beyond");
    EXPECT_EQ(Stored("Other"), "kept");
    EXPECT_EQ(Stored("UrlLast"), "A");
}

TEST_F(HistoryComboTest, FullHistoryDropsTheOldest)
{
    m_combo.LoadHistory(kSection, "Url");
    for (int i = 1; i <= 11; ++i) {
        CString text;
        text.Format("text%d", i);
        m_combo.AddToHistory(text);
    }
    // Eleven additions against a limit of ten push out text1; the newest entry, text11, is on top.
    ASSERT_EQ(m_combo.GetCount(), 10);
    EXPECT_EQ(Items().front(), "text11");
    EXPECT_EQ(Items().back(), "text2");
    // Lowering the limit to three trims the oldest entries at once.
    m_combo.SetMaxHistoryItems(3);
    EXPECT_EQ(Items(), (std::vector<CString> {"text11", "text10", "text9"}));
}

TEST_F(HistoryComboTest, LoadReadsItemsUpToTheFirstEmptyOneAndRestoresTheLastText)
{
    Store("Url0", "http://a/");
    Store("Url1", "http://b/");
    // The empty Url2 ends loading, so Url3 is never read.
    Store("Url2", "");
    Store("Url3", "http://d/");
    struct Case
    {
        const char* last;
        int selected;
        const char* windowText;
    };
    const Case cases[] = {
        {"HTTP://B/", 1, "http://b/"},
        {"http://typed/", -1, "http://typed/"},
    };
    for (const Case& test : cases) {
        m_combo.ResetContent();
        Store("Url", test.last);
        EXPECT_EQ(m_combo.LoadHistory(kSection, "Url"), test.last);
        EXPECT_EQ(Items(), (std::vector<CString> {"http://a/", "http://b/"})) << test.last;
        EXPECT_EQ(m_combo.GetCurSel(), test.selected) << test.last;
        EXPECT_EQ(WindowText(), test.windowText) << test.last;
    }
}

TEST_F(HistoryComboTest, LastTextKeyFallsBackToThePrefix)
{
    struct Case
    {
        const char* lastKey;
        const char* expected;
    };
    // Both a null and an empty last key fall back to the prefix "Search" as the key for the last
    // text.
    const Case cases[] = {{nullptr, "Search"}, {"", "Search"}, {"SearchLast", "SearchLast"}};
    for (const Case& test : cases) {
        m_combo.LoadHistory(kSection, "Search", TRUE, test.lastKey);
        EXPECT_EQ(m_combo.GetLastKey(), test.expected);
        m_combo.SetWindowText("typed");
        m_combo.SaveHistory(FALSE);
        EXPECT_EQ(Stored(test.expected), "typed");
        AfxGetAppProfile().WriteProfileString(kSection, nullptr, nullptr);
    }
}

TEST_F(HistoryComboTest, SaveWithTheCurrentTextAddsItAndClearForgetsEverything)
{
    m_combo.LoadHistory(kSection, "Url");
    m_combo.AddToHistory("first");
    m_combo.SetWindowText("  second  ");
    // TRUE adds the trimmed window text before saving, so "  second  " becomes both the top item
    // and the last text.
    m_combo.SaveHistory(TRUE);
    EXPECT_EQ(Items(), (std::vector<CString> {"second", "first"}));
    EXPECT_EQ(Stored("Url0"), "second");
    EXPECT_EQ(Stored("Url"), "second");
    // An empty window text adds nothing.
    m_combo.SetWindowText("   ");
    m_combo.SaveHistory(TRUE);
    EXPECT_EQ(m_combo.GetCount(), 2);

    // ClearHistory empties the combo and deletes the numbered keys and the last-text key.
    m_combo.ClearHistory();
    EXPECT_EQ(m_combo.GetCount(), 0);
    EXPECT_EQ(Stored("Url0"), "<none>");
    EXPECT_EQ(Stored("Url1"), "<none>");
    EXPECT_EQ(Stored("Url"), "<none>");
}

TEST_F(HistoryComboTest, WithoutSectionOrPrefixNothingIsReadOrWritten)
{
    Store("Url0", "stored");
    // An empty section or an empty prefix makes LoadHistory return an empty string and load
    // nothing, even though Url0 is stored.
    EXPECT_EQ(m_combo.LoadHistory("", "Url"), "");
    EXPECT_EQ(m_combo.LoadHistory(kSection, ""), "");
    EXPECT_EQ(m_combo.GetCount(), 0);
    // Without a history the text is only appended, untrimmed and sorted
    // (the combo was made sorted, but a history combo keeps its own order).
    m_combo.AddToHistory(" z ");
    m_combo.AddToHistory("a");
    EXPECT_EQ(Items(), (std::vector<CString> {" z ", "a"}));
    // With no section bound, saving writes nothing, so the stored Url0 survives.
    m_combo.SaveHistory(TRUE);
    EXPECT_EQ(Stored("Url0"), "stored");
}

} // namespace
