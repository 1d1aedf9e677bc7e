/*
 * Translates the program's Windows clipboard formats to and from Qt MIME data. Classify maps a
 * format number to a Kind by comparing it with CF_TEXT, CF_HDROP and lazily registered atom
 * numbers for the named formats; any other registered atom is Named. ClipboardBytesFromMime
 * dispatches on the Kind to the FromMime builders, which read the MIME types that browsers and
 * file managers offer. ClipboardBytesToMime and ClipboardMimeTypes cover only the writable kinds.
 * Text passes through FromQString and ToQString, paths pass through FromFileSystemPath and
 * ToFileSystemPath, and ReadDropFiles parses DROPFILES blocks with every read kept inside the
 * block.
 */
#include "platform/clipboard/ClipboardFormats.h"

#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"
#include "platform/window/Atoms.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kQuibelMime = "application/x-quibel";
const char* const kQuibelDDMime = "application/x-quibel-dd";
const char* const kUriListMime = "text/uri-list";
const char* const kMozUrlMime = "text/x-moz-url";
const char* const kMozUrlPrivMime = "text/x-moz-url-priv";
const char* const kHtmlMime = "text/html";
const char* const kTextMime = "text/plain";

enum class Kind
{
    None,
    Text,
    HDrop,
    Quibel,
    QuibelDD,
    Url,
    FileGroup,
    FileGroupW,
    Html,
    Named
};

Kind Classify(UINT format)
{
    if (format == CF_TEXT)
        return Kind::Text;
    if (format == CF_HDROP)
        return Kind::HDrop;
    // Static locals register each name on the first call only; later calls compare against the
    // cached numbers.
    static const UINT quibel = RegisterAtomName("Quibel");
    static const UINT quibelDD = RegisterAtomName("QuibelDD");
    static const UINT url = RegisterAtomName("UniformResourceLocator");
    static const UINT fileGroup = RegisterAtomName("FileGroupDescriptor");
    static const UINT fileGroupW = RegisterAtomName("FileGroupDescriptorW");
    static const UINT html = RegisterAtomName("HTML Format");
    // Format 0 is rejected before the atom comparisons, so a name whose registration failed (atom
    // 0) cannot match it.
    if (format == 0)
        return Kind::None;
    if (format == quibel)
        return Kind::Quibel;
    if (format == quibelDD)
        return Kind::QuibelDD;
    if (format == url)
        return Kind::Url;
    if (format == fileGroup)
        return Kind::FileGroup;
    if (format == fileGroupW)
        return Kind::FileGroupW;
    if (format == html)
        return Kind::Html;
    // Any other name the atom table knows is carried under that name.
    std::string name;
    if (GetAtomName(format, &name))
        return Kind::Named;
    return Kind::None;
}

// A registered format without a Linux form travels under its name, in the
// form Qt gives Windows formats.
QString NamedMime(UINT format)
{
    std::string name;
    GetAtomName(format, &name);
    // For example, a format named "Netscape Bookmark" becomes
    // application/x-qt-windows-mime;value="Netscape Bookmark".
    return QString::fromLatin1("application/x-qt-windows-mime;value=\"%1\"")
        .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// Browsers write their text/x-moz-* types and sometimes text/html in UTF-16;
// a byte-order mark or zero bytes in odd places tell it from UTF-8.
QString DecodeBrowserText(const QByteArray& data)
{
    // A UTF-8 byte-order mark is stripped, and the rest is decoded as UTF-8.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    auto decode16 = [](const QByteArray& bytes, QStringDecoder::Encoding encoding) {
        QStringDecoder decoder(encoding);
        return QString(decoder(bytes));
    };
    if (data.startsWith("\xFF\xFE"))
        return decode16(data.mid(2), QStringDecoder::Utf16LE);
    if (data.startsWith("\xFE\xFF"))
        return decode16(data.mid(2), QStringDecoder::Utf16BE);
    // Without a mark, an even-length block with a zero byte at any odd offset is taken as
    // UTF-16LE; "a" in UTF-16LE, for example, is 61 00, with the zero at offset 1. Anything else
    // is read as UTF-8.
    if (data.size() % 2 == 0) {
        for (qsizetype i = 1; i < data.size(); i += 2) {
            if (data[i] == '\0')
                return decode16(data, QStringDecoder::Utf16LE);
        }
    }
    return QString::fromUtf8(data);
}

QString FirstLine(const QString& text)
{
    qsizetype end = text.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? text : text.left(end);
    // Drops the CR of a CRLF line end.
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// The text up to the first zero byte; the whole block when it has none.
std::string UpToZero(const std::string& bytes)
{
    std::size_t end = bytes.find('\0');
    return end == std::string::npos ? bytes : bytes.substr(0, end);
}

std::string WithZero(std::string text)
{
    // Appends the terminating zero that readers of C strings expect.
    text.push_back('\0');
    return text;
}

// The URLs of a text/uri-list, comment lines left out.
QList<QByteArray> UriList(const QMimeData& mime)
{
    QList<QByteArray> result;
    const QList<QByteArray> lines = mime.data(QString::fromLatin1(kUriListMime)).split('\n');
    for (QByteArray line : lines) {
        // Trimming removes the CR of CRLF lines; lines starting with '#' are comments in a
        // uri-list.
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            result.append(line);
    }
    return result;
}

bool IsFileUrl(const QByteArray& url)
{
    return url.left(5).toLower() == "file:";
}

BOOL TextFromMime(const QMimeData& mime, std::string* bytes)
{
    // Only plain text: QMimeData would also make text of a list of URLs.
    const QStringList formats = mime.formats();
    // Also matches types with parameters, such as text/plain;charset=utf-8.
    bool plain = std::any_of(formats.begin(), formats.end(), [](const QString& format) {
        return format == QLatin1String("text/plain")
            || format.startsWith(QLatin1String("text/plain;"));
    });
    if (!plain)
        return FALSE;
    *bytes = WithZero(FromQString(mime.text()).Str());
    return TRUE;
}

BOOL DropFilesFromMime(const QMimeData& mime, std::string* bytes)
{
    std::string names;
    // Only file URLs that map to a local path are kept, each name converted and ended by a zero.
    for (const QByteArray& url : UriList(mime)) {
        if (!IsFileUrl(url))
            continue;
        QString path = QUrl::fromEncoded(url).toLocalFile();
        if (path.isEmpty())
            continue;
        QByteArray utf8 = path.toUtf8();
        names += FromFileSystemPath(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))
                     .Str();
        names.push_back('\0');
    }
    if (names.empty())
        return FALSE;
    // The extra zero ends the list with an empty name.
    names.push_back('\0');
    // The zeroed header leaves fWide 0, so the names are narrow, and pFiles points right after the
    // header. Files a and b, for example, give the header followed by "a\0b\0\0".
    DROPFILES header {};
    header.pFiles = sizeof(DROPFILES);
    bytes->assign(reinterpret_cast<const char*>(&header), sizeof header);
    *bytes += names;
    return TRUE;
}

BOOL DropFilesToMime(const std::string& bytes, QMimeData* mime)
{
    // ReadDropFiles fills one of the two lists, and each name becomes a CRLF-separated file URL; a
    // block with no readable name gives FALSE.
    const DropFileNames files = ReadDropFiles(bytes);
    QByteArray list;
    for (const std::u16string& name : files.wideNames) {
        QString path = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    for (const std::string& name : files.names) {
        std::string onDisk = ToFileSystemPath(name);
        QString path = QString::fromUtf8(onDisk.data(), static_cast<qsizetype>(onDisk.size()));
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    if (list.isEmpty())
        return FALSE;
    mime->setData(QString::fromLatin1(kUriListMime), list);
    return TRUE;
}

// The URL and title of text/x-moz-url ("URL\ntitle").
bool MozUrl(const QMimeData& mime, QString* url, QString* title)
{
    if (!mime.hasFormat(QString::fromLatin1(kMozUrlMime)))
        return false;
    QString text = DecodeBrowserText(mime.data(QString::fromLatin1(kMozUrlMime)));
    *url = FirstLine(text);
    qsizetype end = text.indexOf(QLatin1Char('\n'));
    *title = end < 0 ? QString() : FirstLine(text.mid(end + 1));
    // An empty first line counts as no URL.
    return !url->isEmpty();
}

BOOL UrlFromMime(const QMimeData& mime, std::string* bytes)
{
    QString url, title;
    // text/x-moz-url wins. Otherwise the first non-file entry of the uri-list is used, kept as its
    // encoded bytes.
    if (MozUrl(mime, &url, &title)) {
        *bytes = WithZero(FromQString(url).Str());
        return TRUE;
    }
    for (const QByteArray& entry : UriList(mime)) {
        if (!IsFileUrl(entry)) {
            *bytes
                = WithZero(std::string(entry.constData(), static_cast<std::size_t>(entry.size())));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL UrlToMime(const std::string& bytes, QMimeData* mime)
{
    QString url = ToQString(std::string_view(UpToZero(bytes)));
    // Written as the QString's raw UTF-16 units, with no mark and no terminator.
    QByteArray data(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
    mime->setData(QString::fromLatin1(kMozUrlMime), data);
    return TRUE;
}

// The name of the link's Internet shortcut before its ".url": the link's
// title, or its URL when it has none.
QString ShortcutBaseName(const QMimeData& mime)
{
    QString url, title;
    if (!MozUrl(mime, &url, &title))
        return QString();
    return title.isEmpty() ? url : title;
}

// One descriptor named after the link, cut to fit MAX_PATH with ".url" kept.
BOOL FileGroupFromMime(const QMimeData& mime, bool wide, std::string* bytes)
{
    QString base = ShortcutBaseName(mime);
    if (base.isEmpty())
        return FALSE;
    // The name field starts after the 4-byte count and the descriptor's first
    // kFileDescriptorNameOffset bytes.
    const std::size_t nameOffset = 4 + kFileDescriptorNameOffset;
    // The zero-filled block leaves the descriptor's other fields zero and the name
    // zero-terminated. Setting the count's first byte makes the count 1.
    bytes->assign(4 + (wide ? kFileDescriptorSizeW : kFileDescriptorSizeA), '\0');
    (*bytes)[0] = 1;
    if (wide) {
        std::u16string name(
            reinterpret_cast<const char16_t*>(base.utf16()), static_cast<std::size_t>(base.size()));
        // Leaves room inside MAX_PATH for ".url" and the terminating zero.
        std::size_t room = MAX_PATH - 1 - 4;
        if (name.size() > room) {
            name.resize(room);
            // A high surrogate left without its low half by the cut is dropped.
            if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF)
                name.pop_back();
        }
        name += u".url";
        // Each unit is stored low byte first.
        for (std::size_t i = 0; i < name.size(); ++i) {
            (*bytes)[nameOffset + 2 * i] = static_cast<char>(name[i] & 0xFF);
            (*bytes)[nameOffset + 2 * i + 1] = static_cast<char>(name[i] >> 8);
        }
    } else {
        std::string name = FromQString(base).Str();
        std::size_t room = MAX_PATH - 1 - 4;
        if (name.size() > room) {
            std::size_t cut = room;
            // Backs the cut up to a code page 932 character boundary, so no double-byte character
            // is split.
            while (cut > 0 && !IsCp932CharBoundary(name.data(), name.size(), cut))
                --cut;
            name.resize(cut);
        }
        name += ".url";
        std::memcpy(&(*bytes)[nameOffset], name.data(), name.size());
    }
    return TRUE;
}

// The HTML of text/html, read in the charset its type names ("text/html;
// charset=..."), else as browsers write it (UTF-8 or UTF-16).
bool HtmlText(const QMimeData& mime, QString* html)
{
    const QStringList formats = mime.formats();
    for (const QString& format : formats) {
        // Compares only the part before ';', case-insensitively, so "text/html;charset=utf-16"
        // matches.
        QString type = format.section(QLatin1Char(';'), 0, 0).trimmed();
        if (type.compare(QLatin1String(kHtmlMime), Qt::CaseInsensitive) != 0)
            continue;
        QByteArray data = mime.data(format);
        QString charset;
        for (const QString& parameter : format.split(QLatin1Char(';')).mid(1)) {
            QString name = parameter.section(QLatin1Char('='), 0, 0).trimmed();
            if (name.compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0)
                charset = parameter.section(QLatin1Char('='), 1).trimmed().remove(QLatin1Char('"'));
        }
        // An absent or unknown charset falls back to DecodeBrowserText.
        QStringDecoder decoder(charset.toLatin1().constData());
        *html = !charset.isEmpty() && decoder.isValid() ? QString(decoder(data))
                                                        : DecodeBrowserText(data);
        // The first text/html type in the list is used.
        return true;
    }
    return false;
}

BOOL HtmlFromMime(const QMimeData& mime, std::string* bytes)
{
    QString text;
    if (!HtmlText(mime, &text))
        return FALSE;
    // The fragment is stored as UTF-8, and every offset counts bytes of that encoding.
    QByteArray html = text.toUtf8();
    QByteArray source;
    if (mime.hasFormat(QString::fromLatin1(kMozUrlPrivMime))) {
        source = FirstLine(DecodeBrowserText(mime.data(QString::fromLatin1(kMozUrlPrivMime))))
                     .toUtf8();
        // Removing CR and LF keeps the source URL from breaking the header lines.
        source.replace('\r', "").replace('\n', "");
    }
    const char* const prefix = "<html><body>\r\n<!--StartFragment-->";
    const char* const suffix = "<!--EndFragment-->\r\n</body>\r\n</html>";
    // Every offset is written with ten digits, so the header's length is
    // known before the offsets are.
    auto header = [&](std::size_t startHtml, std::size_t endHtml, std::size_t startFragment,
                      std::size_t endFragment) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer,
            "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n"
            "StartFragment:%010zu\r\nEndFragment:%010zu\r\n",
            startHtml, endHtml, startFragment, endFragment);
        std::string text = buffer;
        if (!source.isEmpty())
            text += "SourceURL:" + source.toStdString() + "\r\n";
        return text;
    };
    // The fixed-width digits give the zero-offset header the same length as the final one. Without
    // a SourceURL the header is 105 bytes, the prefix 34 and the suffix 36, so a 10-byte fragment
    // gives StartHTML 105, StartFragment 139, EndFragment 149 and EndHTML 185.
    std::size_t startHtml = header(0, 0, 0, 0).size();
    std::size_t startFragment = startHtml + std::strlen(prefix);
    std::size_t endFragment = startFragment + static_cast<std::size_t>(html.size());
    std::size_t endHtml = endFragment + std::strlen(suffix);
    *bytes = header(startHtml, endHtml, startFragment, endFragment) + prefix + html.toStdString()
        + suffix;
    // The trailing zero lies past EndHTML and is not counted in it.
    bytes->push_back('\0');
    return TRUE;
}

} // namespace

DropFileNames ReadDropFiles(const std::string& bytes)
{
    DropFileNames files;
    DROPFILES header;
    // A block too short for a header lists no file.
    if (bytes.size() < sizeof header)
        return files;
    std::memcpy(&header, bytes.data(), sizeof header);
    // pFiles must point inside the block, at or after the header.
    if (header.pFiles < sizeof header || header.pFiles > bytes.size())
        return files;
    // The list ends in an empty name, or with the block.
    std::size_t pos = header.pFiles;
    while (pos < bytes.size()) {
        if (header.fWide) {
            std::u16string name;
            // Byte pairs are read low byte first; an odd trailing byte is ignored.
            for (; pos + 1 < bytes.size(); pos += 2) {
                char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[pos])
                    | (static_cast<unsigned char>(bytes[pos + 1]) << 8));
                if (unit == 0)
                    break;
                name.push_back(unit);
            }
            // Steps over the terminator; landing past the end ends the outer loop.
            pos += 2;
            if (name.empty())
                break;
            files.wideNames.push_back(std::move(name));
        } else {
            std::size_t end = bytes.find('\0', pos);
            // A name without a terminator ends at the end of the block.
            if (end == std::string::npos)
                end = bytes.size();
            // An empty name ends the list.
            if (end == pos)
                break;
            files.names.push_back(bytes.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    return files;
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    UINT atom = RegisterAtomName(name);
    // Zero means the name was refused, for example an empty one.
    if (atom == 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
}

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int bufferSize)
{
    std::string name;
    // Fails on a null buffer, a buffer size of zero or less, or a format with no name.
    if (!buffer || bufferSize <= 0 || !GetAtomName(format, &name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Truncated to bufferSize - 1 characters plus a zero. "HTML Format" in an 8-byte buffer, for
    // example, copies "HTML Fo" and returns 7.
    int length = std::min(static_cast<int>(name.size()), bufferSize - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

BOOL ClipboardBytesFromMime(const QMimeData& mime, UINT format, std::string* bytes)
{
    // Copies the bytes of a MIME type unchanged, when the type is present.
    auto raw = [&](const char* type) {
        QString name = QString::fromLatin1(type);
        if (!mime.hasFormat(name))
            return FALSE;
        QByteArray data = mime.data(name);
        bytes->assign(data.constData(), static_cast<std::size_t>(data.size()));
        return TRUE;
    };
    switch (Classify(format)) {
    case Kind::Text:
        return TextFromMime(mime, bytes);
    case Kind::HDrop:
        return DropFilesFromMime(mime, bytes);
    case Kind::Quibel:
        return raw(kQuibelMime);
    case Kind::QuibelDD:
        return raw(kQuibelDDMime);
    case Kind::Url:
        return UrlFromMime(mime, bytes);
    case Kind::FileGroup:
        return FileGroupFromMime(mime, false, bytes);
    case Kind::FileGroupW:
        return FileGroupFromMime(mime, true, bytes);
    case Kind::Html:
        return HtmlFromMime(mime, bytes);
    // The bytes under the name's Qt Windows type pass unchanged.
    case Kind::Named: {
        QString type = NamedMime(format);
        if (!mime.hasFormat(type))
            return FALSE;
        QByteArray data = mime.data(type);
        bytes->assign(data.constData(), static_cast<std::size_t>(data.size()));
        return TRUE;
    }
    case Kind::None:
        break;
    }
    return FALSE;
}

BOOL ClipboardBytesToMime(UINT format, const std::string& bytes, QMimeData* mime)
{
    auto raw = [&](const char* type) {
        mime->setData(QString::fromLatin1(type),
            QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return TRUE;
    };
    switch (Classify(format)) {
    case Kind::Text:
        // Only the text before the first zero is kept, converted from the program's encoding.
        mime->setText(ToQString(std::string_view(UpToZero(bytes))));
        return TRUE;
    case Kind::HDrop:
        return DropFilesToMime(bytes, mime);
    case Kind::Quibel:
        return raw(kQuibelMime);
    case Kind::QuibelDD:
        return raw(kQuibelDDMime);
    case Kind::Url:
        return UrlToMime(bytes, mime);
    case Kind::Named:
        mime->setData(
            NamedMime(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return TRUE;
    // The read-only kinds and unknown formats cannot be written.
    case Kind::FileGroup:
    case Kind::FileGroupW:
    case Kind::Html:
    case Kind::None:
        break;
    }
    return FALSE;
}

QStringList ClipboardMimeTypes(UINT format)
{
    // Gives the type that each writable branch of ClipboardBytesToMime writes; the two switches
    // treat the same kinds as writable.
    switch (Classify(format)) {
    case Kind::Text:
        return {QString::fromLatin1(kTextMime)};
    case Kind::HDrop:
        return {QString::fromLatin1(kUriListMime)};
    case Kind::Quibel:
        return {QString::fromLatin1(kQuibelMime)};
    case Kind::QuibelDD:
        return {QString::fromLatin1(kQuibelDDMime)};
    case Kind::Url:
        return {QString::fromLatin1(kMozUrlMime)};
    case Kind::Named:
        return {NamedMime(format)};
    case Kind::FileGroup:
    case Kind::FileGroupW:
    case Kind::Html:
    case Kind::None:
        break;
    }
    return {};
}
