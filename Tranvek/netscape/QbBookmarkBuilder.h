// The builder that turns what the bookmark reader finds into model objects
// below one new top-level folder, which it owns with everything in it.
#pragma once

#include "Tranvek/netscape/BookmarkParser.h"
#include "foundation/GeneralError.h"
#include "model/NodeArena.h"

#include <cstdint>
#include <string>

class CQbFolder;
class CQbObject;

// An item nested deeper than a data file can hold. Always
// "ブックマークの解析に失敗しました".
class CQbBookmarkBuilderError : public CGeneralError
{
public:
    CQbBookmarkBuilderError();
    ~CQbBookmarkBuilderError() override;
};

class CQbBookmarkBuilder : public CBookmarkBuilder
{
public:
    // The root: a folder titled "ブックマーク".
    CQbBookmarkBuilder();
    // Deletes the root with everything below it.
    ~CQbBookmarkBuilder() override;
    CQbBookmarkBuilder(const CQbBookmarkBuilder&) = delete;
    CQbBookmarkBuilder& operator=(const CQbBookmarkBuilder&) = delete;

    CQbFolder* GetRoot() const { return m_root; }

    void Title(const CString& text) override;
    // The folded state is not kept: both open a folder.
    void OpenFoldedFolder(std::int32_t addDate, const CString& title) override;
    void OpenFolder(std::int32_t addDate, const CString& title) override;
    void AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
        std::int32_t lastModified, const CString& title) override;
    // The current folder's parent becomes current; the root stays open.
    void CloseFolder() override;
    void Separator() override;
    // Both append the text to the last item's comment as it is.
    void Description(const CString& text) override;
    void DescriptionContinued(const CString& text) override;
    // Makes the bookmark still held.
    void End() override;

private:
    // Appends a new item to the current folder.
    void Append(CQbObject* node);
    // Makes the held bookmark, if any, and appends it.
    void MakeHeld();

    // A bookmark is held until the next item shows that no description of
    // it follows, and then made with all its texts at once beside it in the
    // arena: an import of 50,000 bookmarks takes neither a block of texts
    // per bookmark from the heap nor a second one for its description.
    struct CHeldURL
    {
        bool held = false;
        std::string url;
        std::string title;
        std::string comment;
        std::int32_t addDate = 0;
        std::int32_t lastVisit = 0;
        std::int32_t lastModified = 0;
    };

    CNodeArena m_arena;
    CHeldURL m_held;

    CQbFolder* m_root;
    CQbObject* m_current; // receives new items
    CQbObject* m_last; // receives descriptions
    int m_depth = 0; // of the current folder; the root's is 0
};
