// Clipboard formats and their Linux forms. The program reads and writes the
// Windows formats; the clipboard and drag and drop carry MIME types. The
// browser formats are built from what Linux browsers offer:
//
//   CF_TEXT                 text/plain (UTF-8 outside, code page 932 inside)
//   CF_HDROP                text/uri-list of file:// URLs, as a DROPFILES
//                           block of code page 932 paths
//   "Quibel", "QuibelDD"    application/x-quibel, application/x-quibel-dd
//   "UniformResourceLocator" the URL of text/x-moz-url, else the first
//                           non-file URL of text/uri-list
//   "FileGroupDescriptor"(W) one "<title>.url" entry built from
//                           text/x-moz-url (read only)
//   "HTML Format"           the Windows HTML clipboard block (header with
//                           byte offsets and SourceURL) built from text/html
//                           and text/x-moz-url-priv (read only); a
//                           text/html type naming a charset is read in it
//   any other registered    application/x-qt-windows-mime;value="<name>",
//   name                    as Qt carries Windows formats ("Netscape
//                           Bookmark")
//
// A predefined format not listed has no Linux form.
#pragma once

#include "platform/WinTypes.h"

#include <QStringList>

#include <string>
#include <vector>

class QMimeData;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_HDROP = 15;

// The header of a CF_HDROP block; the file names follow at pFiles, each
// ending in a zero, the list ending in an empty name.
struct DROPFILES
{
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

// The file names of a DROPFILES block as it holds them: the UTF-16 names of
// a wide block (wideNames), else the code page 932 names (names). Blocks come from other
// programs: every read stays inside the block, and a block whose header
// points outside it lists no file.
struct DropFileNames
{
    std::vector<std::string> names;
    std::vector<std::u16string> wideNames;
};
DropFileNames ReadDropFiles(const std::string& bytes);

// A "FileGroupDescriptor" block: the count (4 bytes), then descriptors whose
// name starts 72 bytes in; names are MAX_PATH bytes (MAX_PATH wide
// characters in the wide form).
constexpr std::size_t kFileDescriptorNameOffset = 72;
constexpr std::size_t kFileDescriptorSizeA = kFileDescriptorNameOffset + MAX_PATH;
constexpr std::size_t kFileDescriptorSizeW = kFileDescriptorNameOffset + 2 * MAX_PATH;

// Shares the numbers of RegisterWindowMessage; 0 for an empty name.
UINT RegisterClipboardFormatA(LPCSTR name);
inline UINT RegisterClipboardFormat(LPCSTR name)
{
    return RegisterClipboardFormatA(name);
}
// The name of a registered format cut to the buffer; 0 for a predefined or
// unknown format.
int GetClipboardFormatNameA(UINT format, LPSTR buffer, int bufferSize);

// The bytes of `format` as the program reads them, built from `mime`; FALSE
// when `mime` holds nothing that gives the format.
BOOL ClipboardBytesFromMime(const QMimeData& mime, UINT format, std::string* bytes);
// Puts the program's bytes of `format` into `mime`; FALSE for a format
// without a Linux form to write and for a malformed CF_HDROP block.
BOOL ClipboardBytesToMime(UINT format, const std::string& bytes, QMimeData* mime);
// The MIME types that ClipboardBytesToMime writes for `format`; empty for a
// format it cannot write.
QStringList ClipboardMimeTypes(UINT format);
