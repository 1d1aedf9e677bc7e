/*
 * Tests CreateObjectImageList and the CImageList it fills. The list starts with three folder
 * icons, the first of which follows the style's closed-folder icon. Then comes one image per node
 * bitmap and one per overlay bitmap; with the full ID lists, indices 3–6 hold node images and
 * overlay n is image 6 + n. Pixels in a bitmap's mask colour turn transparent, and a composed
 * image shows the overlay wherever it is fully opaque. A bitmap that fails to load stops the list
 * there. Lists made again are independent copies built for the current style.
 */
#include "UiFixture.h"

#include "foundation/AppPaths.h"
#include "platform/ui/ImageList.h"
#include "ui/ObjectImageList.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

class ObjectImageListTest : public ::testing::Test
{
protected:
    // Registers the bitmap resources once per process so that LoadBitmap finds the IDs.
    void SetUp() override { testui::RegisterResourcesOnce(); }
};

QImage ImageOf(const CImageList& images, int image, int overlay = 0)
{
    // Converting to ARGB32 puts every pixel and alpha comparison on the same format, whatever
    // format the pixmap held.
    return images.GetPixmap(image, overlay).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ObjectImageListTest, ListHoldsFolderIconsNodeImagesAndOverlays)
{
    CImageList images;
    ASSERT_TRUE(CreateObjectImageList(images, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    // 13 = 3 folder icons + 4 node images + 6 overlays.
    EXPECT_EQ(images.GetImageCount(), 13);
    for (int overlay = 1; overlay <= 6; ++overlay)
        EXPECT_EQ(images.GetOverlayImage(overlay), 6 + overlay) << overlay;
    // Overlay 7 was never registered, so it maps to -1.
    EXPECT_EQ(images.GetOverlayImage(7), -1);
    for (int image = 0; image < 13; ++image)
        EXPECT_EQ(images.GetPixmap(image).size(), QSize(16, 16)) << image;
}

TEST_F(ObjectImageListTest, MaskColourMakesPixelsTransparent)
{
    CImageList images;
    ASSERT_TRUE(CreateObjectImageList(images, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    struct Case
    {
        UINT bitmap;
        int image;
        QRgb mask;
    };
    // A node bitmap is white where it is transparent, an overlay magenta.
    const Case cases[] = {{135, 3, qRgb(255, 255, 255)}, {146, 5, qRgb(255, 255, 255)},
        {171, 7, qRgb(255, 0, 255)}, {175, 12, qRgb(255, 0, 255)}};
    for (const Case& test : cases) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(test.bitmap));
        const QImage source = bitmap.GetImage();
        const QImage image = ImageOf(images, test.image);
        int transparent = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Only the RGB bits are compared, so the source's alpha byte does not matter.
                const bool masked = (source.pixel(x, y) & 0xFFFFFF) == (test.mask & 0xFFFFFF);
                EXPECT_EQ(qAlpha(image.pixel(x, y)), masked ? 0 : 255)
                    << test.bitmap << " at " << x << "," << y;
                transparent += masked;
            }
        }
        // Each bitmap must have both masked and unmasked pixels, or an all-opaque or all-clear
        // result would pass unnoticed.
        EXPECT_GT(transparent, 0) << test.bitmap;
        EXPECT_LT(transparent, 256) << test.bitmap;
    }
}

TEST_F(ObjectImageListTest, OverlayIsDrawnOverTheImageWhereItIsOpaque)
{
    CImageList images;
    ASSERT_TRUE(CreateObjectImageList(images, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    // Image 4 is a node image, composed here with each overlay in turn.
    for (int overlay = 1; overlay <= 6; ++overlay) {
        const QImage base = ImageOf(images, 4);
        const QImage mark = ImageOf(images, images.GetOverlayImage(overlay));
        const QImage composed = ImageOf(images, 4, overlay);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // A pixel that is not fully opaque in the overlay, even a half-transparent one,
                // leaves the base pixel as it was.
                const QRgb expected
                    = qAlpha(mark.pixel(x, y)) == 255 ? mark.pixel(x, y) : base.pixel(x, y);
                EXPECT_EQ(composed.pixel(x, y), expected) << overlay << " at " << x << "," << y;
            }
        }
    }
    // No overlay, or one never registered, leaves the image as it is.
    EXPECT_EQ(ImageOf(images, 4, 0), ImageOf(images, 4));
    EXPECT_EQ(ImageOf(images, 4, 9), ImageOf(images, 4));
    // Index 13 is one past the last image, so the pixmap is null.
    EXPECT_TRUE(images.GetPixmap(13).isNull());
}

TEST_F(ObjectImageListTest, ComposedImagesFollowAMovedOverlayAndAListMadeAnew)
{
    CImageList images;
    ASSERT_TRUE(CreateObjectImageList(images, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    const QImage first = ImageOf(images, 4, 1);
    ASSERT_NE(first, ImageOf(images, 4, 2));
    // Re-pointing overlay 1 to overlay 2's image must change what overlay 1 composes to at once,
    // with no stale result kept.
    ASSERT_TRUE(images.SetOverlayImage(images.GetOverlayImage(2), 1));
    EXPECT_EQ(ImageOf(images, 4, 1), ImageOf(images, 4, 2));

    // After delete and Create the list starts empty again, so the first Add gets index 0 and
    // nothing of the old images shows through.
    ASSERT_TRUE(images.DeleteImageList());
    ASSERT_TRUE(images.Create(16, 16, ILC_MASK, 1, 1));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    ASSERT_EQ(images.Add(QIcon(red)), 0);
    EXPECT_EQ(ImageOf(images, 0).pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(images.GetIcon(0).pixmap(16, 16).toImage().pixel(8, 8), qRgb(255, 0, 0));
}

// The views share one built list: a copy changed by one view, or a list
// asked for under another style, must not come from it as it was.
TEST_F(ObjectImageListTest, ListsMadeAgainAreTheirOwnAndFollowTheStyle)
{
    CImageList first;
    ASSERT_TRUE(CreateObjectImageList(first, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    const QImage plain = ImageOf(first, 4, 1);
    const QImage folder = ImageOf(first, 0);
    ASSERT_TRUE(first.SetOverlayImage(first.GetOverlayImage(2), 1));
    ASSERT_TRUE(first.DeleteImageList());

    CImageList second;
    ASSERT_TRUE(CreateObjectImageList(second, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    EXPECT_EQ(second.GetImageCount(), 13);
    // The change made through the first list does not reach the second one, which is rebuilt with
    // the original overlay.
    EXPECT_EQ(ImageOf(second, 4, 1), plain);
    EXPECT_EQ(ImageOf(second, 0), folder);
    // Creating into a list that already holds images fails.
    EXPECT_FALSE(CreateObjectImageList(second, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));

    // Other bitmaps give another list.
    CImageList fewer;
    ASSERT_TRUE(CreateObjectImageList(fewer, {135, 146}, {171}));
    EXPECT_EQ(fewer.GetImageCount(), 6);
    // 6 = 3 folders + 2 node images + 1 overlay, so overlay 2 is not registered.
    EXPECT_EQ(fewer.GetOverlayImage(2), -1);

    class RedFolders : public QProxyStyle
    {
    public:
        using QProxyStyle::QProxyStyle;
        QIcon standardIcon(
            StandardPixmap kind, const QStyleOption* option, const QWidget* widget) const override
        {
            // Only the closed-folder icon is replaced; every other icon comes from the wrapped
            // style.
            if (kind != SP_DirClosedIcon)
                return QProxyStyle::standardIcon(kind, option, widget);
            QPixmap red(16, 16);
            red.fill(Qt::red);
            return QIcon(red);
        }
    };
    const QString previous = QApplication::style()->name();
    // The application takes the new style, which wraps a fresh instance of the current one made by
    // name.
    QApplication::setStyle(new RedFolders(QStyleFactory::create(previous)));
    CImageList styled;
    const bool made = CreateObjectImageList(styled, GetObjectBitmapIDs(), GetOverlayBitmapIDs());
    // The style is put back before any assertion, so a failure cannot leave the red folders to
    // later tests.
    QApplication::setStyle(QStyleFactory::create(previous));
    ASSERT_TRUE(made);
    EXPECT_EQ(ImageOf(styled, 0).pixel(8, 8), qRgb(255, 0, 0));
    CImageList restyled;
    ASSERT_TRUE(CreateObjectImageList(restyled, GetObjectBitmapIDs(), GetOverlayBitmapIDs()));
    // Once the style is back, the folder icon is the original one again rather than the red one
    // built under the other style.
    EXPECT_EQ(ImageOf(restyled, 0), folder);
}

TEST_F(ObjectImageListTest, MissingBitmapStopsTheListWhereItFailed)
{
    CImageList images;
    const std::vector<UINT> overlays {171, 172, 9999, 173};
    // Bitmap 9999 does not load, as the last test shows, so the overlays stop at it.
    EXPECT_FALSE(CreateObjectImageList(images, GetObjectBitmapIDs(), overlays));
    // The folders, the four node images and the first two overlays stay usable.
    EXPECT_EQ(images.GetImageCount(), 9);
    EXPECT_EQ(images.GetOverlayImage(2), 8);
    EXPECT_EQ(images.GetOverlayImage(3), -1);
    EXPECT_FALSE(images.GetPixmap(4, 2).isNull());

    CImageList withoutNodes;
    EXPECT_FALSE(CreateObjectImageList(withoutNodes, {135, 9999, 146}, GetOverlayBitmapIDs()));
    // 4 = 3 folders + bitmap 135. The failure stops the list before any overlay is added.
    EXPECT_EQ(withoutNodes.GetImageCount(), 4);
    EXPECT_EQ(withoutNodes.GetOverlayImage(1), -1);
}

TEST_F(ObjectImageListTest, ImageListRefusesWhatDoesNotFit)
{
    CImageList images;
    CBitmap bitmap;
    // Adding before Create fails, and an empty CBitmap fails even after it.
    EXPECT_EQ(images.Add(&bitmap, 0), -1);
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 1));
    // A second Create on a list that already exists fails.
    EXPECT_FALSE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 1));
    EXPECT_EQ(images.Add(&bitmap, 0), -1);
    EXPECT_EQ(images.Add(QIcon()), -1);
    // Setting an overlay fails while the list has no image.
    EXPECT_FALSE(images.SetOverlayImage(0, 1));
    ASSERT_TRUE(bitmap.LoadBitmap(135));
    EXPECT_EQ(images.Add(&bitmap, 0), 0);
    // Overlay number 16 is refused, and image 1 does not exist yet.
    EXPECT_FALSE(images.SetOverlayImage(0, 16));
    EXPECT_FALSE(images.SetOverlayImage(1, 1));
    EXPECT_FALSE(bitmap.LoadBitmap(9999));
    // A folder path that does not exist gives a null icon.
    EXPECT_TRUE(GetShellSmallIcon("/no/such/folder", 0).isNull());
}

} // namespace
