// What a drop or a paste brings, as bookmark nodes: a chain of parsers, each
// for one family of formats, of which the first that can read the data
// wins. The program's own formats give nodes (the dragged ones themselves
// for a move inside the program, else copies); dropped files, a browser's
// link or page and the "Netscape Bookmark" format give new favorites.
#pragma once

#include "foundation/StringUtils.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"
#include "platform/afx/OleData.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CQbDoc;

// The registered format names that the parsers and the drag source use.
extern const char CF_QUIBEL_NAME[]; // "Quibel": whole node trees
extern const char CF_QUIBELDD_NAME[]; // "QuibelDD": nodes of this program
extern const char CF_URL_NAME[]; // "UniformResourceLocator"
extern const char CF_FILEGROUPDESCRIPTOR_NAME[];
extern const char CF_FILEGROUPDESCRIPTORW_NAME[];
extern const char CF_NETSCAPE_BOOKMARK_NAME[];

CLIPFORMAT GetClipboardFormat(const char* name);

// One item that an element parser found; a time of -1 is no time.
struct DropElement
{
    CString title;
    CString url;
    std::int32_t addTime = -1;
    std::int32_t modifyTime = -1;
};

class CDDParser
{
public:
    virtual BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) = 0;
    virtual void Clear();
    virtual std::vector<CLIPFORMAT> GetFormats() const;
    virtual ~CDDParser() = default;
    // TRUE when every format of GetFormats is there (an empty list: always).
    virtual BOOL CanParse(COleDataObject* data);

    // The effect given to the last Parse (1 copy, 2 move); 0 after Clear.
    DROPEFFECT effect = DROPEFFECT_NONE;
};

using DropParserList = std::vector<std::unique_ptr<CDDParser>>;

// Runs its children in order; the first that parses wins.
class CDDMacroParser : public CDDParser
{
public:
    explicit CDDMacroParser(DropParserList children);
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    void Clear() override;
    // The first child that can parse the data becomes `current`.
    BOOL CanParse(COleDataObject* data) override;
    virtual void OnParsed(CDDParser* child);

    CDDParser* current = nullptr;
    DropParserList children;
};

// A parser that finds new favorites.
class CDDElementParser : public CDDParser
{
public:
    void Clear() override;

    std::vector<DropElement> elements;
};

// Dropped files: Internet shortcuts give their URL, other files a file URL.
class CDDHDROPParser : public CDDElementParser
{
public:
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    std::vector<CLIPFORMAT> GetFormats() const override;
};

// A browser's link or page: the URL as text, the title from the name of the
// shortcut the browser would create.
class CDDURLParser : public CDDElementParser
{
public:
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    std::vector<CLIPFORMAT> GetFormats() const override;
};

class CDDUnicodeURLParser : public CDDElementParser
{
public:
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    std::vector<CLIPFORMAT> GetFormats() const override;
};

class CDDNetscapeParser : public CDDElementParser
{
public:
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    std::vector<CLIPFORMAT> GetFormats() const override;
};

// The program's own formats.
class CDDCustomParser : public CDDParser
{
public:
    CDDCustomParser(HWND mainWindow, CQbDoc* targetDocument);
    // Always TRUE once "QuibelDD" is there, with no nodes when its data (or
    // the "Quibel" data it falls back to) cannot be used.
    BOOL Parse(COleDataObject* data, DROPEFFECT dropEffect) override;
    void Clear() override;
    std::vector<CLIPFORMAT> GetFormats() const override;

    HWND mainWindow;
    CQbDoc* targetDocument;
    // Set only for a move inside this program: the nodes' own document.
    CQbDoc* sourceDocument = nullptr;
    CQbObjectVector nodes;
};

// The chain of the views: it owns the nodes it made until a caller takes
// them (and then calls Clear); the nodes of a move stay their document's.
class CQbDDParser : public CDDMacroParser
{
public:
    explicit CQbDDParser(DropParserList children);
    void Clear() override;
    ~CQbDDParser() override;
    void OnParsed(CDDParser* child) override;

    CQbDoc* sourceDocument = nullptr;
    CQbObjectVector nodes;

private:
    void DeleteOwnedNodes();
};

// The parsers of a drop on a view of `targetDocument`, in the order they are
// tried.
DropParserList CreateDropParsers(HWND mainWindow, CQbDoc* targetDocument);
// The text of the data's block in the format (0: "UniformResourceLocator")
// up to its first zero and never past the block; "" when it is not there.
CString GetDataText(COleDataObject* data, CLIPFORMAT format);
// A CF_HDROP block listing the paths; the caller owns it. Null when no block
// can be had.
HGLOBAL BuildDropFiles(const CStringVector& paths);
