// Bitmaps and image lists: the program's bitmap resources (opaque images whose
// mask colour marks the transparent pixels) and the list of equally sized
// images with overlay images that tree and list views show.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "platform/window/WinGdiTypes.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <map>
#include <utility>
#include <vector>

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR16 = 0x0010;

class CBitmap
{
public:
    // The program's bitmap resource; FALSE (ERROR_RESOURCE_NAME_NOT_FOUND)
    // when there is none or its image does not load.
    BOOL LoadBitmap(UINT id);
    BOOL DeleteObject();
    const QImage& GetImage() const { return m_image; }

private:
    QImage m_image;
};

class CImageList
{
public:
    // An empty list of images of cx by cy pixels; FALSE when it exists or a
    // size is not positive.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    BOOL IsCreated() const { return m_created; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }

    // Appends the icon drawn at the list's size (the system's
    // ImageList_ReplaceIcon with -1): its index, -1 for a null icon.
    int Add(const QIcon& icon);
    // Appends the bitmap cut into images of the list's width, every pixel of
    // the mask colour made transparent: the index of the first, -1 when the
    // bitmap is empty or not as high as the images.
    int Add(const CBitmap* bitmap, COLORREF mask);
    // Image `image` becomes overlay `overlay` (1 to 15).
    BOOL SetOverlayImage(int image, int overlay);
    // The image of overlay `overlay`; -1 when none is registered.
    int GetOverlayImage(int overlay) const;

    // The image with the overlay image (0: none) drawn over it; a null
    // pixmap for an image outside the list. An overlay that is not
    // registered is left out.
    QPixmap GetPixmap(int image, int overlay = 0) const;
    QIcon GetIcon(int image, int overlay = 0) const;

private:
    // The composed images handed out, each made once: the views ask for
    // them at every paint, and the same pixmap (and icon) lets Qt's caches
    // of scaled and selected forms find it again.
    struct Composed
    {
        QPixmap pixmap;
        QIcon icon;
    };
    const Composed* ComposedOf(int image, int overlay) const;
    mutable std::map<std::pair<int, int>, Composed> m_composed;

    bool m_created = false;
    int m_cx = 0;
    int m_cy = 0;
    std::vector<QImage> m_images;
    // Index n - 1 holds the image of overlay n; -1 for none.
    std::vector<int> m_overlays;
};

// The system's small icon of a file or folder: SHGFI_OPENICON gives a folder
// open, SHGFI_LINKOVERLAY marks it as a link. A null icon for a path that does
// not exist.
constexpr UINT SHGFI_LINKOVERLAY = 0x00008000;
constexpr UINT SHGFI_OPENICON = 0x00000002;
QIcon GetShellSmallIcon(const CString& path, UINT flags);
