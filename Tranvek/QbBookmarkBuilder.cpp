#include "Tranvek/QbBookmarkBuilder.h"

#include "model/QbData.h"
#include "model/QbFolder.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"

#include <memory>

CQbBookmarkBuilderError::CQbBookmarkBuilderError()
    : CGeneralError("ブックマークの解析に失敗しました")
{
}

CQbBookmarkBuilderError::~CQbBookmarkBuilderError() = default;

CQbBookmarkBuilder::CQbBookmarkBuilder()
    : m_root(new CQbFolder("ブックマーク"))
    , m_current(m_root)
    , m_last(m_root)
{
}

CQbBookmarkBuilder::~CQbBookmarkBuilder()
{
    DeleteDescendants(m_root);
    delete m_root;
}

void CQbBookmarkBuilder::Title(const CString& text)
{
    m_root->SetTitle(text);
}

void CQbBookmarkBuilder::OpenFoldedFolder(std::int32_t addDate, const CString& title)
{
    OpenFolder(addDate, title);
}

void CQbBookmarkBuilder::OpenFolder(std::int32_t addDate, const CString& title)
{
    auto* folder = new CQbFolder(title, "", "", addDate);
    Append(folder);
    m_current = folder;
    ++m_depth;
}

void CQbBookmarkBuilder::AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
    std::int32_t lastModified, const CString& title)
{
    Append(new CQbURL(title, url, "", addDate, lastModified, 0, lastVisit, 0));
}

void CQbBookmarkBuilder::CloseFolder()
{
    // A closing tag too many closes nothing above the root: browsers read
    // on, and so does this reader, with the items after it in the root.
    if (m_current == m_root)
        return;
    m_current = m_current->GetParent();
    --m_depth;
}

void CQbBookmarkBuilder::Separator()
{
    CQbObject* last = m_last;
    Append(new CQbSeparator("セパレータ"));
    m_last = last;
}

void CQbBookmarkBuilder::Description(const CString& text)
{
    m_last->SetComment(m_last->GetComment() + text);
}

void CQbBookmarkBuilder::DescriptionContinued(const CString& text)
{
    Description(text);
}

void CQbBookmarkBuilder::Append(CQbObject* node)
{
    std::unique_ptr<CQbObject> owned(node);
    // A tree deeper than the data files hold could never be handed to the
    // editor; it is refused while it is read.
    if (m_depth + 1 >= MAX_RECORD_DEPTH)
        throw CQbBookmarkBuilderError();
    // A new parentless node cannot make a cycle: it is appended without the
    // checks of the general insert, which would cost a set per item.
    m_current->GetChildren()->push_back(node);
    owned.release()->SetParent(m_current);
    m_last = node;
}
