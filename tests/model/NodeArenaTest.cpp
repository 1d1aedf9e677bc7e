// Nodes read from a record stream share large blocks of memory: each must
// still live, change and die on its own, in any order, with its texts intact
// (the address checker of the test build sees a block freed too early or
// never).
#include "model/QbData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"

#include "MemoryLineStream.h"
#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Enough favorites to fill several of the arena's blocks.
constexpr int kFavorites = 3000;

CString Title(int i)
{
    return CString("題名 " + std::to_string(i));
}

TreePtr ReadBack(CQbObject* root)
{
    CMemoryLineStream stream;
    WriteObjects(stream, root);
    return TreePtr(ReadObject(stream));
}

TEST(NodeArenaTest, ReadNodesLiveChangeAndDieOneByOne)
{
    TreePtr source(new CQbFolder("root", "", "", 1, 1));
    for (int i = 0; i < kFavorites; ++i) {
        AddChild(source.get(),
            new CQbURL(Title(i), CString("http://example.jp/" + std::to_string(i)), "", 1, 1));
    }
    TreePtr loaded = ReadBack(source.get());
    ASSERT_TRUE(loaded);
    CQbObjectVector& children = *loaded->GetChildren();
    ASSERT_EQ(children.size(), static_cast<std::size_t>(kFavorites));

    // Taken out of the tree: every other favorite, and one from the middle
    // that then gets new texts and outlives the whole tree, with a copy.
    CQbObject* middle = children[kFavorites / 2];
    CQbObjectVector taken {middle};
    for (std::size_t i = 0; i < children.size(); i += 2) {
        if (children[i] != middle)
            taken.push_back(children[i]);
    }
    ASSERT_TRUE(loaded->RemoveChildren(taken));
    TreePtr kept(middle);
    std::vector<TreePtr> removed;
    for (std::size_t i = 1; i < taken.size(); ++i)
        removed.emplace_back(taken[i]);
    kept->SetComment("新しい覚え書き");
    TreePtr copy(kept->Clone());
    copy->SetParent(nullptr);

    // The removed half dies first, then the rest of the tree, then the
    // changed node; the others keep their texts meanwhile.
    removed.clear();
    for (CQbObject* node : children) {
        const int index = std::stoi(node->GetURL().Str().substr(18));
        EXPECT_EQ(node->GetTitle(), Title(index));
    }
    loaded.reset();
    EXPECT_EQ(kept->GetTitle(), Title(kFavorites / 2));
    EXPECT_EQ(kept->GetComment(), "新しい覚え書き");
    kept.reset();
    EXPECT_EQ(copy->GetTitle(), Title(kFavorites / 2));
    EXPECT_EQ(copy->GetURL(), CString("http://example.jp/" + std::to_string(kFavorites / 2)));
    EXPECT_EQ(copy->GetComment(), "新しい覚え書き");
}

} // namespace
