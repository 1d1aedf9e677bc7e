#include "platform/ui/ImageList.h"

#include "platform/afx/ResourceTables.h"
#include "platform/errors/WinError.h"
#include "platform/files/FileApi.h"
#include "platform/text/QtText.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyle>

#include <mutex>
#include <unordered_map>

namespace {

constexpr DWORD kResourceNameNotFound = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND
constexpr int kOverlayCount = 15;

// Every view loads the same few bitmaps: each file's image is decoded once
// and shared (QImage copies share their pixels, and detach before a change)
// while the file holds the same bytes; reading a small file is cheap beside
// decoding it. Any thread may load: the table is behind a mutex, and a
// QImage needs no application object, so the table is never destroyed (no
// order of exit, nor an application gone, can reach a freed table) and holds
// what it decoded until the process ends.
class CDecodedBitmaps
{
public:
    static CDecodedBitmaps& Instance()
    {
        static auto* bitmaps = new CDecodedBitmaps;
        return *bitmaps;
    }

    // The file's image as RGB32; null when it does not load.
    QImage Load(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        const QByteArray bytes = file.readAll();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_images.find(path);
            if (found != m_images.end() && found->second.bytes == bytes)
                return found->second.image;
        }
        // Decoded outside the lock: two threads may both decode a new file,
        // and either result is the same image.
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return image;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_images[path] = Entry {bytes, image};
        return image;
    }

private:
    struct Entry
    {
        QByteArray bytes;
        QImage image;
    };

    std::mutex m_mutex;
    std::unordered_map<QString, Entry> m_images;
};

} // namespace

BOOL CBitmap::LoadBitmap(UINT id)
{
    CString path;
    if (!FindBitmapResource(AfxGetResourceHandle(), id, path))
        return FALSE;
    QImage image = CDecodedBitmaps::Instance().Load(ToQString(path));
    if (image.isNull()) {
        SetLastError(kResourceNameNotFound);
        return FALSE;
    }
    m_image = std::move(image);
    return TRUE;
}

BOOL CBitmap::DeleteObject()
{
    if (m_image.isNull())
        return FALSE;
    m_image = QImage();
    return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (m_created || cx <= 0 || cy <= 0)
        return FALSE;
    m_created = true;
    m_cx = cx;
    m_cy = cy;
    m_overlays.assign(kOverlayCount, -1);
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_created)
        return FALSE;
    m_created = false;
    m_images.clear();
    m_overlays.clear();
    m_composed.clear();
    return TRUE;
}

int CImageList::Add(const QIcon& icon)
{
    if (!m_created || icon.isNull())
        return -1;
    QImage image(m_cx, m_cy, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, 0, 0, m_cx, m_cy);
    painter.end();
    m_images.push_back(image);
    return GetImageCount() - 1;
}

int CImageList::Add(const CBitmap* bitmap, COLORREF mask)
{
    if (!m_created || !bitmap || bitmap->GetImage().isNull())
        return -1;
    const QImage& source = bitmap->GetImage();
    if (source.height() != m_cy || source.width() < m_cx)
        return -1;
    const QRgb transparent = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    const int first = GetImageCount();
    for (int left = 0; left + m_cx <= source.width(); left += m_cx) {
        QImage image = source.copy(left, 0, m_cx, m_cy).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < m_cy; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < m_cx; ++x) {
                if ((line[x] & 0x00FFFFFF) == (transparent & 0x00FFFFFF))
                    line[x] = 0;
            }
        }
        m_images.push_back(image);
    }
    return first;
}

BOOL CImageList::SetOverlayImage(int image, int overlay)
{
    if (!m_created || image < 0 || image >= GetImageCount() || overlay < 1
        || overlay > kOverlayCount)
        return FALSE;
    m_overlays[static_cast<std::size_t>(overlay - 1)] = image;
    m_composed.clear();
    return TRUE;
}

int CImageList::GetOverlayImage(int overlay) const
{
    if (!m_created || overlay < 1 || overlay > kOverlayCount)
        return -1;
    return m_overlays[static_cast<std::size_t>(overlay - 1)];
}

QPixmap CImageList::GetPixmap(int image, int overlay) const
{
    const Composed* composed = ComposedOf(image, overlay);
    return composed ? composed->pixmap : QPixmap();
}

QIcon CImageList::GetIcon(int image, int overlay) const
{
    const Composed* composed = ComposedOf(image, overlay);
    return composed ? composed->icon : QIcon();
}

const CImageList::Composed* CImageList::ComposedOf(int image, int overlay) const
{
    if (image < 0 || image >= GetImageCount())
        return nullptr;
    const auto key = std::make_pair(image, overlay);
    if (const auto found = m_composed.find(key); found != m_composed.end())
        return &found->second;
    QImage composed = m_images[static_cast<std::size_t>(image)].convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    const int overlayImage = GetOverlayImage(overlay);
    if (overlayImage >= 0) {
        QPainter painter(&composed);
        painter.drawImage(0, 0, m_images[static_cast<std::size_t>(overlayImage)]);
    }
    const QPixmap pixmap = QPixmap::fromImage(composed);
    return &m_composed.emplace(key, Composed {pixmap, QIcon(pixmap)}).first->second;
}

QIcon GetShellSmallIcon(const CString& path, UINT flags)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !qApp)
        return QIcon();
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (flags & SHGFI_LINKOVERLAY) != 0;
    QStyle::StandardPixmap kind = QStyle::SP_FileIcon;
    if (folder && link)
        kind = QStyle::SP_DirLinkIcon;
    else if (folder)
        kind = (flags & SHGFI_OPENICON) ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon;
    else if (link)
        kind = QStyle::SP_FileLinkIcon;
    return QApplication::style()->standardIcon(kind);
}
