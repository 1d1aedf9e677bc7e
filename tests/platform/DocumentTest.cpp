/*
 * Checks CDocument's list of views, its title and path, and its modified flag. Views walks the
 * list by POSITION: GetFirstViewPosition starts the walk, and each GetNextView returns a view and
 * moves on, until the position is null. CCountingDocument records the title on each
 * UpdateFrameCounts call, which shows when the frames are told of a new title.
 */
#include "platform/afx/Document.h"
#include "platform/afx/View.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
    CView views[3];
    CDocument document;
    // A document on the stack must not delete itself with its last view.
    document.m_bAutoDelete = FALSE;
    EXPECT_EQ(document.GetFirstViewPosition(), nullptr);
    document.AddView(&views[0]);
    document.AddView(&views[1]);
    // Adding a view that is already listed does not list it twice.
    document.AddView(&views[0]);
    document.AddView(&views[2]);
    EXPECT_EQ((std::vector<CView*> {&views[0], &views[1], &views[2]}), Views(document));
    // AddView ties the view to the document, and RemoveView unties it.
    EXPECT_EQ(views[1].GetDocument(), &document);
    document.RemoveView(&views[1]);
    EXPECT_EQ((std::vector<CView*> {&views[0], &views[2]}), Views(document));
    EXPECT_EQ(views[1].GetDocument(), nullptr);
    document.RemoveView(&views[0]);
    document.RemoveView(&views[2]);
    EXPECT_EQ(document.GetFirstViewPosition(), nullptr);
}

class CCountingDocument : public CDocument
{
public:
    // Called by the document whenever its title changes; each call records the title at that
    // moment.
    void UpdateFrameCounts() override { titles.push_back(GetTitle().GetString()); }
    std::vector<std::string> titles;
};

TEST(DocumentTest, TitlePathAndModifiedFlag)
{
    CCountingDocument document;
    document.SetTitle("Quibel1");
    // The title becomes the file name without its folders, here in non-ASCII text.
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
