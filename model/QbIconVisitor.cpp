/*
 * Chooses a node's image and overlay by double dispatch. Each kind of node calls its own Visit
 * method, which sets the public fields that the views then read. Pages and aliases pick a
 * saved-page image when their options hold a non-empty PATH.
 */
#include "model/QbIconVisitor.h"

#include "model/QbLink.h"

namespace {

// States 1 to 5 have an overlay image of the same number.
std::int32_t StateOverlay(const CQbObject& node)
{
    const std::int32_t state = node.GetState();
    return (state >= STATE_UPDATED && state <= STATE_TIMEOUT) ? state : 0;
}

constexpr std::int32_t kFolderImage = 0;
constexpr std::int32_t kAliasOfFolderImage = 2;
constexpr std::int32_t kPageImage = 3;
constexpr std::int32_t kSavedPageImage = 4;
constexpr std::int32_t kAliasImage = 5;
constexpr std::int32_t kAliasOfSavedPageImage = 6;
constexpr std::int32_t kVirtualFolderOverlay = 6;

} // namespace

void CQbIconVisitor::VisitURL(CQbObject& node)
{
    image = node.HasPropertyValue("PATH") ? kSavedPageImage : kPageImage;
    overlay = StateOverlay(node);
}

void CQbIconVisitor::VisitFolder(CQbObject& node)
{
    image = kFolderImage;
    overlay = StateOverlay(node);
    isFolder = 1;
}

void CQbIconVisitor::VisitLink(CQbObject& node)
{
    const CQbLink* link = dynamic_cast<const CQbLink*>(&node);
    // A node that arrives here but is not a CQbLink is drawn as an alias of a leaf. For a linked
    // alias, HasPropertyValue reads the target's options, because GetCheckOption forwards.
    const bool targetIsLeaf = !link || link->IsTargetLeaf();
    if (targetIsLeaf)
        image = node.HasPropertyValue("PATH") ? kAliasOfSavedPageImage : kAliasImage;
    else
        image = kAliasOfFolderImage;
    overlay = StateOverlay(node);
}

void CQbIconVisitor::VisitVirtualFolder(CQbObject& /*node*/)
{
    // The overlay is fixed here, whatever the folder's state.
    image = kFolderImage;
    overlay = kVirtualFolderOverlay;
}

void CQbIconVisitor::VisitSeparator(CQbObject& node)
{
    image = kPageImage;
    overlay = StateOverlay(node);
}
