// The image list of the views' node icons: the program folder's closed, open
// and link icons, the node bitmaps, and the state marks registered as overlay
// images 1, 2, ... in the order given. Which image and overlay a node shows is
// the icon visitor's choice (model/QbIconVisitor.h).
#pragma once

#include "platform/WinTypes.h"

#include <vector>

class CImageList;

// Builds the list step by step and stops at the first step that fails (a
// missing bitmap, an icon that cannot be had); FALSE then, with the images
// added so far kept for the views to use.
BOOL CreateObjectImageList(CImageList& images, const std::vector<UINT>& objectBitmapIds,
    const std::vector<UINT>& overlayBitmapIds);

// The steps: an empty list of 16 x 16 images; the folder icons; the node
// bitmaps (white transparent); the overlay bitmaps (magenta transparent).
BOOL CreateImageList16(CImageList& images);
BOOL AddShellFolderIcons(CImageList& images);
BOOL AddMaskedBitmaps(CImageList& images, const std::vector<UINT>& ids);
BOOL AddOverlayBitmaps(CImageList& images, const std::vector<UINT>& ids);
