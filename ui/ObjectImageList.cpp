#include "ui/ObjectImageList.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/ui/ImageList.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kMagenta = RGB(255, 0, 255);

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
    return CreateImageList16(images) && AddShellFolderIcons(images)
        && AddMaskedBitmaps(images, objectBitmapIds) && AddOverlayBitmaps(images, overlayBitmapIds);
}
