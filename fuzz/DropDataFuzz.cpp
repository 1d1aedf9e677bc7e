// What a drop or a paste from another program brings: a browser's link (its
// URL as text, the shortcut name of its file group descriptor), the
// "Netscape Bookmark" format, dropped Internet-shortcut files, and the
// "HTML Format" block a page capture reads from the clipboard. Every
// favorite made of them has whole code page 932 texts without a zero byte
// or a line break in its URL, and the captured page is the block's end.
#include "document/DropParsers.h"
#include "model/HtmlClipboard.h"
#include "platform/afx/OleData.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "support/FuzzSupport.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckText(const CString& text, const char* property)
{
    if (fuzz::FirstNonCp932(text.Str()) != std::string::npos
        || text.Str().find('\0') != std::string::npos)
        fuzz::Fail(property, text.Str());
}

void CheckElements(CDDElementParser& parser, COleDataObject& data)
{
    if (!parser.CanParse(&data) || !parser.Parse(&data, DROPEFFECT_COPY))
        return;
    for (const DropElement& element : parser.elements) {
        CheckText(element.title, "a dropped favorite's title is whole code page 932");
        CheckText(element.url, "a dropped favorite's URL is whole code page 932");
        if (element.url.Str().find_first_of("\r\n") != std::string::npos)
            fuzz::Fail("a dropped favorite's URL holds no line break", element.url.Str());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The pieces, separated by the bytes FF FF: the text, the URL, the two file
// group descriptors, the Netscape bookmark, a Linux browser's link, a dropped
// shortcut file's content and the HTML block. The first byte says which of
// them the data offers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned offered = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> pieces;
    while (pieces.size() < 8) {
        const std::size_t end = rest.find("\xFF\xFF");
        pieces.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    const CLIPFORMAT formats[] = {CF_TEXT, GetClipboardFormat(CF_URL_NAME),
        GetClipboardFormat(CF_FILEGROUPDESCRIPTOR_NAME),
        GetClipboardFormat(CF_FILEGROUPDESCRIPTORW_NAME),
        GetClipboardFormat(CF_NETSCAPE_BOOKMARK_NAME)};
    QMimeData mime;
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        if (offered & (1u << i))
            ClipboardBytesToMime(formats[i], pieces[i], &mime);
    }
    // A Linux browser's link: its URL and title in UTF-16.
    if (offered & 0x20)
        mime.setData("text/x-moz-url", QByteArray::fromStdString(pieces[5]));
    // A dropped shortcut lies in the run's own folder.
    if (offered & 0x40) {
        const std::string path = fuzz::WriteRunFile("dropped.url", pieces[6]);
        mime.setData("text/uri-list", QByteArray::fromStdString("file://" + path + "\r\n"));
    }
    COleDataObject object;
    object.Attach(&mime);
    CDDHDROPParser files;
    CheckElements(files, object);
    CDDURLParser link;
    CheckElements(link, object);
    CDDUnicodeURLParser unicodeLink;
    CheckElements(unicodeLink, object);
    CDDNetscapeParser netscape;
    CheckElements(netscape, object);

    // The clipboard's HTML block: the page is the end of the block.
    const CString block(pieces[7]);
    const std::string html = GetHtmlFromStartHTML(block).Str();
    if (html.size() > pieces[7].size()
        || pieces[7].compare(pieces[7].size() - html.size(), html.size(), html) != 0)
        fuzz::Fail("a captured page is the end of the clipboard's block", pieces[7]);
    const std::string url = GetHtmlSourceURL(block).Str();
    if (url.find_first_of("\r\n") != std::string::npos)
        fuzz::Fail("a captured page's URL holds no line break", url);
    return 0;
}
