// A bitmap resource loads as its file stands now, from any thread, however
// often the views before it loaded the same one.
#include "platform/afx/ResourceTables.h"
#include "platform/errors/WinError.h"
#include "platform/text/QtText.h"
#include "platform/ui/ImageList.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr UINT kBitmap = 64001;

class BitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.filePath("picture.bmp");
        RegisterBitmapResource(AfxGetResourceHandle(), kBitmap, FromQString(m_path));
    }

    // The file becomes a picture of one colour.
    void Write(QSize size, QColor color) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(m_path, "BMP"));
    }

    QTemporaryDir m_folder;
    QString m_path;
};

TEST_F(BitmapTest, EachLoadSeesTheFileAsItStandsAndOwnsItsImage)
{
    Write(QSize(16, 15), Qt::red);
    CBitmap first;
    ASSERT_TRUE(first.LoadBitmap(kBitmap));
    EXPECT_EQ(first.GetImage().size(), QSize(16, 15));
    EXPECT_EQ(first.GetImage().format(), QImage::Format_RGB32);

    // Replaced by a picture of the same size: its pixels, not the first's.
    Write(QSize(16, 15), Qt::blue);
    CBitmap second;
    ASSERT_TRUE(second.LoadBitmap(kBitmap));
    EXPECT_EQ(second.GetImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(first.GetImage().pixelColor(3, 3), QColor(Qt::red));

    // A copy changed by its holder leaves the next load as the file is.
    QImage changed = second.GetImage();
    changed.fill(Qt::green);
    CBitmap third;
    ASSERT_TRUE(third.LoadBitmap(kBitmap));
    EXPECT_EQ(third.GetImage().pixelColor(3, 3), QColor(Qt::blue));

    // Gone, or no longer an image: no bitmap, and the reason.
    ASSERT_TRUE(QFile::remove(m_path));
    CBitmap missing;
    SetLastError(0);
    EXPECT_FALSE(missing.LoadBitmap(kBitmap));
    EXPECT_EQ(GetLastError(), 1814u);
    QFile garbage(m_path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    EXPECT_FALSE(missing.LoadBitmap(kBitmap));
}

TEST_F(BitmapTest, ThreadsLoadTheSameBitmapTogether)
{
    Write(QSize(32, 8), QColor(10, 20, 30));
    std::vector<std::vector<QImage>> loaded(4);
    std::vector<std::thread> threads;
    for (auto& images : loaded) {
        threads.emplace_back([&images] {
            for (int i = 0; i < 50; ++i) {
                CBitmap bitmap;
                if (bitmap.LoadBitmap(kBitmap))
                    images.push_back(bitmap.GetImage());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& images : loaded) {
        ASSERT_EQ(images.size(), 50u);
        for (const QImage& image : images) {
            ASSERT_EQ(image.size(), QSize(32, 8));
            EXPECT_EQ(image.pixelColor(31, 7), QColor(10, 20, 30));
        }
    }
}

} // namespace
