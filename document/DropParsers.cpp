/*
 * Turns dropped or pasted OLE data into tree nodes. CreateDropParsers lists the parsers in order
 * of preference, and the macro parser tries each child whose formats are all present, keeping the
 * first that parses. CQbDDParser then takes that child's nodes: either the program's own nodes, or
 * new URL nodes built from the elements of a file, URL or bookmark drop. Nodes built or copied for
 * the drop belong to CQbDDParser until a caller takes them, while nodes of a move from an open
 * document stay with that document. BuildDropFiles goes the other way and packs paths into a
 * file-drop block.
 */
#include "document/DropParsers.h"

#include "foundation/FileUtils.h"
#include "foundation/GlobalText.h"
#include "foundation/HandleGuards.h"
#include "foundation/InternetShortcut.h"
#include "foundation/PathUtils.h"
#include "foundation/TextEncoding.h"
#include "foundation/UrlUtils.h"
#include "model/GlobalDataTransfer.h"
#include "model/NodeFactory.h"
#include "model/QbDDData.h"
#include "model/QbFileData.h"
#include "model/QbURL.h"
#include "model/TreeEditing.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/clipboard/DropFiles.h"
#include "platform/errors/CException.h"
#include "platform/files/FileApi.h"
#include "platform/memory/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <string>

// Names of registered clipboard formats; registering a name gives the same format number in every
// process, so the names alone identify the data.
const char CF_QUIBEL_NAME[] = "Quibel";
const char CF_QUIBELDD_NAME[] = "QuibelDD";
const char CF_URL_NAME[] = "UniformResourceLocator";
const char CF_FILEGROUPDESCRIPTOR_NAME[] = "FileGroupDescriptor";
const char CF_FILEGROUPDESCRIPTORW_NAME[] = "FileGroupDescriptorW";
const char CF_NETSCAPE_BOOKMARK_NAME[] = "Netscape Bookmark";

namespace {

// The first entry's name starts after the count and the entry's fixed
// fields.
constexpr std::size_t kFirstDescriptorName = 4 + kFileDescriptorNameOffset;

// The name of the first entry of a file-group descriptor block, read only
// inside the block and the name's MAX_PATH units; "" when the block holds no
// entry.
CString FirstDescriptorName(COleDataObject* data, const char* formatName, bool wide)
{
    CGlobalMemGuard block(data->GetGlobalData(GetClipboardFormat(formatName)));
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block.Get()));
    if (!bytes)
        return CString();
    const std::size_t size = GlobalSize(block.Get());
    CString name;
    // The first four bytes hold the entry count; the count must be non-zero and the block must
    // reach past the name's start.
    if (size > kFirstDescriptorName && bytes[0] | bytes[1] | bytes[2] | bytes[3]) {
        // room caps the read at the block's end and at the name's field: with 100 bytes after the
        // name's start both forms read 100, and with 1000 a narrow name reads 260 and a wide one
        // 520.
        const std::size_t room
            = std::min<std::size_t>(size - kFirstDescriptorName, wide ? 2 * MAX_PATH : MAX_PATH);
        const unsigned char* first = bytes + kFirstDescriptorName;
        if (wide) {
            std::u16string text;
            // i + 1 < room keeps both bytes of a unit inside room; each unit is little-endian, low
            // byte first.
            for (std::size_t i = 0; i + 1 < room; i += 2) {
                char16_t unit = static_cast<char16_t>(first[i] | (first[i + 1] << 8));
                if (unit == 0)
                    break;
                text.push_back(unit);
            }
            name = CString(WideToShiftJIS(text));
        } else {
            const char* text = reinterpret_cast<const char*>(first);
            // strnlen stops at room when the name has no terminator inside it.
            name = CString(std::string(text, strnlen(text, room)));
        }
    }
    GlobalUnlock(block.Get());
    return name;
}

void CutShortcutExtension(CString& title)
{
    // The length check guards Right(4); case is ignored, so "Page.URL" becomes "Page".
    if (title.GetLength() >= 4 && title.Right(4).CompareNoCase(".url") == 0)
        title = title.Left(title.GetLength() - 4);
}

// One element from the URL and the title, as the URL parsers make it.
BOOL ParseUrlDrop(
    CDDElementParser& parser, const CString& url, const CString& title, DROPEFFECT dropEffect)
{
    // URL parsers drop tabs and line breaks wherever they stand, and a
    // favorite's URL that kept one could be written to no shortcut.
    std::string address = url.Str();
    address.erase(std::remove_if(address.begin(), address.end(),
                      [](char c) { return c == '\t' || c == '\n' || c == '\r'; }),
        address.end());
    if (address.empty())
        return FALSE;
    DropElement element;
    element.url = ProgramUrl(address, false);
    element.title = title;
    CutShortcutExtension(element.title);
    parser.elements.push_back(element);
    // The effect is set only when an element was added.
    parser.effect = dropEffect;
    return TRUE;
}

} // namespace

CLIPFORMAT GetClipboardFormat(const char* name)
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name));
}

void CDDParser::Clear()
{
    effect = DROPEFFECT_NONE;
}

std::vector<CLIPFORMAT> CDDParser::GetFormats() const
{
    // With no formats listed, CanParse accepts any data.
    return {};
}

BOOL CDDParser::CanParse(COleDataObject* data)
{
    // Every listed format must be present; one missing format rules the parser out.
    for (CLIPFORMAT format : GetFormats()) {
        if (!data->IsDataAvailable(format))
            return FALSE;
    }
    return TRUE;
}

CDDMacroParser::CDDMacroParser(DropParserList children)
    : children(std::move(children))
{
}

BOOL CDDMacroParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    current = nullptr;
    for (const auto& child : children) {
        // Each child is cleared before it is tried, so a child that fails keeps nothing from an
        // earlier drop.
        child->Clear();
        if (!child->CanParse(data))
            continue;
        child->effect = dropEffect;
        // The first child that parses wins and the rest are not tried, so the list's order is its
        // preference.
        if (child->Parse(data, dropEffect)) {
            current = child.get();
            OnParsed(current);
            return TRUE;
        }
    }
    return FALSE;
}

void CDDMacroParser::Clear()
{
    effect = DROPEFFECT_NONE;
    current = nullptr;
}

BOOL CDDMacroParser::CanParse(COleDataObject* data)
{
    // Only finds the first child whose formats are present, without parsing; Parse sets current
    // again.
    current = nullptr;
    for (const auto& child : children) {
        if (child->CanParse(data)) {
            current = child.get();
            return TRUE;
        }
    }
    return FALSE;
}

void CDDMacroParser::OnParsed(CDDParser*) { }

void CDDElementParser::Clear()
{
    elements.clear();
}

BOOL CDDHDROPParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    CGlobalMemGuard block(data->GetGlobalData(CF_HDROP));
    if (!block.Get())
        return FALSE;
    std::vector<DropElement> found;
    // The index 0xFFFFFFFF asks DragQueryFile for the number of files.
    const UINT count = DragQueryFileA(block.Get(), 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The whole path: a path cut to a buffer would name another file.
        std::string buffer(DragQueryFileA(block.Get(), i, nullptr, 0) + 1, '\0');
        // The second call returns the length without the terminator, which the resize drops.
        buffer.resize(
            DragQueryFileA(block.Get(), i, buffer.data(), static_cast<UINT>(buffer.size())));
        CString path(buffer);
        DropElement element;
        // An internet shortcut gives the URL it holds, and any other existing path becomes a file
        // URL; anything else is skipped.
        if (!ReadInternetShortcutUrl(path, element.url) && FileExists(path))
            element.url = PathToFileUrl(path);
        if (element.url.IsEmpty())
            continue;
        CString drive, folder, extension;
        SplitPath(path, drive, folder, element.title, extension);
        WinStatRecord status;
        // A file whose status cannot be read is skipped, even when it has a URL.
        if (WinStatPath(path, &status) != 0)
            continue;
        // The creation and modify times are cut to 32-bit seconds.
        element.addTime = static_cast<std::int32_t>(status.st_ctim.tv_sec);
        element.modifyTime = static_cast<std::int32_t>(status.st_mtim.tv_sec);
        found.push_back(element);
    }
    // The elements change only when at least one file gave one.
    if (found.empty())
        return FALSE;
    effect = dropEffect;
    elements = std::move(found);
    return TRUE;
}

std::vector<CLIPFORMAT> CDDHDROPParser::GetFormats() const
{
    return {CF_HDROP};
}

BOOL CDDURLParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    // The title comes from the descriptor's first name, and is empty when the descriptor holds
    // none.
    CString url = GetDataText(data, CF_TEXT);
    if (url.IsEmpty())
        return FALSE;
    return ParseUrlDrop(
        *this, url, FirstDescriptorName(data, CF_FILEGROUPDESCRIPTOR_NAME, false), dropEffect);
}

std::vector<CLIPFORMAT> CDDURLParser::GetFormats() const
{
    return {CF_TEXT, GetClipboardFormat(CF_FILEGROUPDESCRIPTOR_NAME)};
}

BOOL CDDUnicodeURLParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    // The text is the same as the narrow parser's; only the descriptor differs, and it is read as
    // UTF-16 units.
    CString url = GetDataText(data, CF_TEXT);
    if (url.IsEmpty())
        return FALSE;
    return ParseUrlDrop(
        *this, url, FirstDescriptorName(data, CF_FILEGROUPDESCRIPTORW_NAME, true), dropEffect);
}

std::vector<CLIPFORMAT> CDDUnicodeURLParser::GetFormats() const
{
    return {CF_TEXT, GetClipboardFormat(CF_FILEGROUPDESCRIPTORW_NAME)};
}

BOOL CDDNetscapeParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    CString url = GetDataText(data, GetClipboardFormat(CF_NETSCAPE_BOOKMARK_NAME));
    if (!ParseUrlDrop(
            *this, url, FirstDescriptorName(data, CF_FILEGROUPDESCRIPTOR_NAME, false), dropEffect))
        return FALSE;
    // The browser names a page's shortcut "ショートカット <title>".
    static const CString prefix = "ショートカット ";
    // ParseUrlDrop has just pushed this drop's element, so back() is that element.
    CString& title = elements.back().title;
    if (title.Left(prefix.GetLength()) == prefix)
        title = title.Mid(prefix.GetLength());
    return TRUE;
}

std::vector<CLIPFORMAT> CDDNetscapeParser::GetFormats() const
{
    return {GetClipboardFormat(CF_NETSCAPE_BOOKMARK_NAME),
        GetClipboardFormat(CF_FILEGROUPDESCRIPTOR_NAME)};
}

CDDCustomParser::CDDCustomParser(HWND mainWindow, CQbDoc* targetDocument)
    : mainWindow(mainWindow)
    , targetDocument(targetDocument)
{
}

BOOL CDDCustomParser::Parse(COleDataObject* data, DROPEFFECT dropEffect)
{
    effect = dropEffect;
    try {
        CQbDDData dragData;
        // Refused unless it names this process and its main window; its
        // addresses are then only compared with the open documents.
        dragData.expectedMainWindow = mainWindow;
        if (HGLOBAL block = data->GetGlobalData(GetClipboardFormat(CF_QUIBELDD_NAME)))
            LoadDataFromGlobal(block, dragData);
        if (dragData.HasObjects()) {
            // A move hands over the dragged nodes themselves, with their source document, which
            // keeps them; any other effect copies them into the target document, and the copies
            // belong to this drop.
            if (dropEffect == DROPEFFECT_MOVE) {
                nodes = dragData.objects;
                sourceDocument = dragData.document;
            } else {
                nodes = CopyObjects(dragData.objects, dragData.document, targetDocument);
            }
            return TRUE;
        }
        // From another copy of the program: new nodes with new IDs.
        CQbFileData fileData {CQbObjectVector(), CTreeState()};
        fileData.resolveLinksOnLoad = TRUE;
        fileData.clearIdsOnLoad = TRUE;
        HGLOBAL block = data->GetGlobalData(GetClipboardFormat(CF_QUIBEL_NAME));
        if (block && LoadDataFromGlobal(block, fileData))
            nodes = fileData.roots;
        else
            DeleteObjects(fileData.roots);
    } catch (const CException&) {
        // An exception leaves the drop without nodes.
        nodes.clear();
    }
    // Returns TRUE even with no nodes, so once the program's own format is present no later parser
    // is tried.
    return TRUE;
}

void CDDCustomParser::Clear()
{
    effect = DROPEFFECT_NONE;
    sourceDocument = nullptr;
    nodes.clear();
}

std::vector<CLIPFORMAT> CDDCustomParser::GetFormats() const
{
    return {GetClipboardFormat(CF_QUIBELDD_NAME)};
}

CQbDDParser::CQbDDParser(DropParserList children)
    : CDDMacroParser(std::move(children))
{
}

void CQbDDParser::Clear()
{
    CDDMacroParser::Clear();
    sourceDocument = nullptr;
    nodes.clear();
}

CQbDDParser::~CQbDDParser()
{
    DeleteOwnedNodes();
}

void CQbDDParser::DeleteOwnedNodes()
{
    // Nodes of a move belong to their source document and are only forgotten; the others are this
    // parser's to delete.
    if (!sourceDocument)
        DeleteObjects(nodes);
    nodes.clear();
    sourceDocument = nullptr;
}

void CQbDDParser::OnParsed(CDDParser* child)
{
    // Nodes of an earlier parse that no caller took go first.
    DeleteOwnedNodes();
    if (auto* custom = dynamic_cast<CDDCustomParser*>(child)) {
        sourceDocument = custom->sourceDocument;
        nodes = custom->nodes;
    } else if (auto* elementParser = dynamic_cast<CDDElementParser*>(child)) {
        for (const DropElement& element : elementParser->elements)
            nodes.push_back(
                new CQbURL(element.title, element.url, "", element.addTime, element.modifyTime));
    }
}

DropParserList CreateDropParsers(HWND mainWindow, CQbDoc* targetDocument)
{
    DropParserList parsers;
    // The program's own format comes first, then file drops, then the URL forms.
    parsers.push_back(std::make_unique<CDDCustomParser>(mainWindow, targetDocument));
    parsers.push_back(std::make_unique<CDDHDROPParser>());
    parsers.push_back(std::make_unique<CDDURLParser>());
    parsers.push_back(std::make_unique<CDDUnicodeURLParser>());
    parsers.push_back(std::make_unique<CDDNetscapeParser>());
    return parsers;
}

CString GetDataText(COleDataObject* data, CLIPFORMAT format)
{
    // Format 0 stands for the registered URL format.
    if (format == 0)
        format = GetClipboardFormat(CF_URL_NAME);
    CGlobalMemGuard block(data->GetGlobalData(format));
    return block.Get() ? TextFromGlobal(block.Get()) : CString();
}

HGLOBAL BuildDropFiles(const CStringVector& paths)
{
    // The header, each path with its terminator, and one more zero ending the list: paths "a" and
    // "bc" need sizeof(DROPFILES) + 2 + 3 + 1 bytes.
    std::size_t size = sizeof(DROPFILES) + 1;
    for (const CString& path : paths)
        size += static_cast<std::size_t>(path.GetLength()) + 1;
    // GMEM_ZEROINIT supplies every terminator, so the copy below writes only the characters.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    DROPFILES header {};
    // pFiles is the offset of the list; fWide stays zero, so the names are read as ANSI text.
    header.pFiles = sizeof(DROPFILES);
    std::memcpy(bytes, &header, sizeof header);
    std::size_t pos = sizeof header;
    for (const CString& path : paths) {
        std::memcpy(bytes + pos, path.GetString(), static_cast<std::size_t>(path.GetLength()));
        pos += static_cast<std::size_t>(path.GetLength()) + 1;
    }
    GlobalUnlock(block);
    // The caller owns the returned block.
    return block;
}
