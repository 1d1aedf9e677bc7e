/*
 * Captures a node's place as node, parent and following sibling, and formats the three as status
 * texts.
 */
#include "model/ObjectPosition.h"

namespace {

CString StatusTextOrNull(const CQbObject* node)
{
    return node ? node->GetStatusText() : CString("NULL");
}

} // namespace

// The sibling is looked up only when a parent exists, and a null node leaves all three null.
CObjectPosition::CObjectPosition(CQbObject* node)
    : m_pObject(node)
    , m_pParent(node ? node->GetParent() : nullptr)
    , m_pBros(m_pParent ? m_pParent->GetNextChild(node) : nullptr)
{
}

CString CObjectPosition::Dump() const
{
    CString text;
    text.Format("m_pObject=%s, m_pParent=%s, m_pBros=%s", StatusTextOrNull(m_pObject).GetString(),
        StatusTextOrNull(m_pParent).GetString(), StatusTextOrNull(m_pBros).GetString());
    return text;
}
