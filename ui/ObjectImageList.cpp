#include "ui/ObjectImageList.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/afx/ResourceTables.h"
#include "platform/ui/ImageList.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>

#include <memory>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kMagenta = RGB(255, 0, 255);

// The last list built whole, with what it was built from. Every view of
// every window asks for the same list: loading the bitmaps and drawing the
// icons again for each was a good share of a window's first show. Its
// images are shared with the copies handed out, which each own their
// overlays and composed images, so that a change to one stays its own.
struct BuiltList
{
    std::vector<UINT> objectBitmapIds;
    std::vector<UINT> overlayBitmapIds;
    HINSTANCE resources = nullptr;
    // The folder icons are the style's; null once it is gone, so that a
    // new style at its address is never taken for it.
    QPointer<QStyle> style;
    CImageList images;
};

std::unique_ptr<BuiltList>& LastBuilt()
{
    static std::unique_ptr<BuiltList> built;
    return built;
}

void ForgetLastBuilt()
{
    LastBuilt().reset();
}

} // namespace

BOOL CreateImageList16(CImageList& images)
{
    return images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 1);
}

BOOL AddShellFolderIcons(CImageList& images)
{
    const CString folder = GetDirectoryPart(GetModuleFilePath(nullptr));
    for (UINT flags : {0u, SHGFI_OPENICON, SHGFI_LINKOVERLAY}) {
        if (images.Add(GetShellSmallIcon(folder, flags)) < 0)
            return FALSE;
    }
    return TRUE;
}

BOOL AddMaskedBitmaps(CImageList& images, const std::vector<UINT>& ids)
{
    for (UINT id : ids) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(id) || images.Add(&bitmap, kWhite) < 0)
            return FALSE;
    }
    return TRUE;
}

BOOL AddOverlayBitmaps(CImageList& images, const std::vector<UINT>& ids)
{
    int overlay = 1;
    for (UINT id : ids) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(id))
            return FALSE;
        const int image = images.Add(&bitmap, kMagenta);
        if (image < 0 || !images.SetOverlayImage(image, overlay++))
            return FALSE;
    }
    return TRUE;
}

BOOL CreateObjectImageList(CImageList& images, const std::vector<UINT>& objectBitmapIds,
    const std::vector<UINT>& overlayBitmapIds)
{
    if (images.IsCreated())
        return FALSE;
    const HINSTANCE resources = AfxGetResourceHandle();
    QStyle* style = qApp ? QApplication::style() : nullptr;
    std::unique_ptr<BuiltList>& built = LastBuilt();
    if (built && style && built->style == style && built->resources == resources
        && built->objectBitmapIds == objectBitmapIds
        && built->overlayBitmapIds == overlayBitmapIds) {
        images = built->images;
        return TRUE;
    }
    if (!(CreateImageList16(images) && AddShellFolderIcons(images)
            && AddMaskedBitmaps(images, objectBitmapIds)
            && AddOverlayBitmaps(images, overlayBitmapIds)))
        return FALSE;
    // The style's icons go with the application.
    if (!built)
        qAddPostRoutine(ForgetLastBuilt);
    built = std::make_unique<BuiltList>(
        BuiltList {objectBitmapIds, overlayBitmapIds, resources, style, images});
    return TRUE;
}
