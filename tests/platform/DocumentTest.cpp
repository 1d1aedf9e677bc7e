#include "platform/afx/Document.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Views are only ever handled as pointers here.
CView* FakeView(int n)
{
    return reinterpret_cast<CView*>(static_cast<std::uintptr_t>(0x1000 * n));
}

std::vector<CView*> Views(const CDocument& document)
{
    std::vector<CView*> views;
    POSITION position = document.GetFirstViewPosition();
    while (position)
        views.push_back(document.GetNextView(position));
    return views;
}

TEST(DocumentTest, ViewsAreListedOnceInTheOrderAdded)
{
    CDocument document;
    EXPECT_EQ(document.GetFirstViewPosition(), nullptr);
    document.AddView(FakeView(1));
    document.AddView(FakeView(2));
    document.AddView(FakeView(1));
    document.AddView(FakeView(3));
    EXPECT_EQ((std::vector<CView*> {FakeView(1), FakeView(2), FakeView(3)}), Views(document));
    document.RemoveView(FakeView(2));
    EXPECT_EQ((std::vector<CView*> {FakeView(1), FakeView(3)}), Views(document));
    document.RemoveView(FakeView(1));
    document.RemoveView(FakeView(3));
    EXPECT_EQ(document.GetFirstViewPosition(), nullptr);
}

class CCountingDocument : public CDocument
{
public:
    void UpdateFrameCounts() override { titles.push_back(GetTitle().GetString()); }
    std::vector<std::string> titles;
};

TEST(DocumentTest, TitlePathAndModifiedFlag)
{
    CCountingDocument document;
    document.SetTitle("Quibel1");
    document.SetPathName("/tmp/データ/ブックマーク.qbt");
    document.SetPathName("bare.qbd");
    EXPECT_EQ(document.GetPathName(), "bare.qbd");
    // The frames follow each new title.
    EXPECT_EQ(
        (std::vector<std::string> {"Quibel1", "ブックマーク.qbt", "bare.qbd"}), document.titles);
    EXPECT_FALSE(document.IsModified());
    document.SetModifiedFlag();
    EXPECT_TRUE(document.IsModified());
    document.SetModifiedFlag(FALSE);
    EXPECT_FALSE(document.IsModified());
}

} // namespace
