#include "Tranvek/netscape/QbBookmarkBuilder.h"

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

void CQbBookmarkBuilder::MakeHeld()
{
    if (!m_held.held)
        return;
    m_held.held = false;
    const std::string_view texts[CNodeTexts::FieldCount]
        = {m_held.title, m_held.url, m_held.comment};
    CStoredValues values;
    values.addTime = m_held.addDate;
    values.modifyTime = m_held.lastModified;
    values.visitTime = m_held.lastVisit;
    CNodeArena::Extra extra;
    extra.size = CNodeTexts::BlockSize(texts);
    Append(new (m_arena, extra) CQbURL(values, texts, extra.storage));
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
    MakeHeld();
    auto* folder = new CQbFolder(title, "", "", addDate);
    Append(folder);
    m_current = folder;
    ++m_depth;
}

void CQbBookmarkBuilder::AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
    std::int32_t lastModified, const CString& title)
{
    MakeHeld();
    // Too deep a folder is refused at the bookmark that finds it.
    if (m_depth + 1 >= MAX_RECORD_DEPTH)
        throw CQbBookmarkBuilderError();
    m_held.url.assign(url.Str());
    m_held.title.assign(title.Str());
    m_held.comment.clear();
    m_held.addDate = addDate;
    m_held.lastVisit = lastVisit;
    m_held.lastModified = lastModified;
    m_held.held = true;
}

void CQbBookmarkBuilder::CloseFolder()
{
    MakeHeld();
    // A closing tag too many closes nothing above the root: browsers read
    // on, and so does this reader, with the items after it in the root.
    if (m_current == m_root)
        return;
    m_current = m_current->GetParent();
    --m_depth;
}

void CQbBookmarkBuilder::Separator()
{
    MakeHeld();
    CQbObject* last = m_last;
    Append(new CQbSeparator("セパレータ"));
    m_last = last;
}

void CQbBookmarkBuilder::Description(const CString& text)
{
    if (m_held.held)
        m_held.comment.append(text.Str());
    else
        m_last->SetComment(m_last->GetComment() + text);
}

void CQbBookmarkBuilder::DescriptionContinued(const CString& text)
{
    Description(text);
}

void CQbBookmarkBuilder::End()
{
    MakeHeld();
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
