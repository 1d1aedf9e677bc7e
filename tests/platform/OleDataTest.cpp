/*
 * Tests COleDataSource and COleDataObject built over QMimeData. A source offers cached and
 * delay-rendered formats, each listed under a MIME type. DoDragDrop passes the QMimeData and the
 * allowed effects to the hook CHookGuard installs, and the hook acts as the drop target. The
 * hook's return value becomes DoDragDrop's result. The file also checks that DragQueryFileA reads
 * DROPFILES blocks only within their bounds.
 */
#include "platform/afx/OleData.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/clipboard/DropFiles.h"
#include "platform/memory/GlobalMemory.h"

#include <QMimeData>

#include "GlobalBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Registering the same name again returns the same id, so each call compares equal.
CLIPFORMAT Format(const char* name)
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name));
}

// Renders "Quibel" on request and counts how often it was asked.
class CCountingSource : public COleDataSource
{
public:
    // Counts every request, including refused and failing ones. Any format but "Quibel" is
    // refused, so "QuibelDD" is announced but never rendered.
    BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* block) override
    {
        ++renders;
        if (fail)
            throw std::runtime_error("render failed");
        if (format->cfFormat != Format("Quibel"))
            return FALSE;
        *block = BlockOf("records");
        return TRUE;
    }
    int renders = 0;
    bool fail = false;
};

// Restores the previous hook on destruction, so a failing assertion cannot leave this test's hook
// installed for later tests.
class CHookGuard
{
public:
    explicit CHookGuard(DragDropHook hook)
        : previous(SetDragDropHookForTesting(std::move(hook)))
    {
    }
    ~CHookGuard() { SetDragDropHookForTesting(previous); }

private:
    DragDropHook previous;
};

TEST(OleDataTest, SourceOffersCachedAndDelayedFormatsAndRendersOnFirstRequest)
{
    CCountingSource source;
    // The 10 bytes include a trailing zero, which must survive the round trip.
    source.CacheGlobalData(CF_TEXT, BlockOf(std::string("http://h/\0", 10)));
    source.DelayRenderData(Format("Quibel"));
    source.DelayRenderData(Format("QuibelDD"));

    DROPEFFECT allowed = 0;
    CHookGuard hook([&](const QMimeData& mime, DROPEFFECT effects) {
        allowed = effects;
        EXPECT_EQ(mime.formats(),
            (QStringList {"text/plain", "application/x-quibel", "application/x-quibel-dd"}));
        EXPECT_EQ(source.renders, 0) << "nothing rendered before a target asks";
        COleDataObject target;
        target.Attach(&mime);
        EXPECT_TRUE(target.IsDataAvailable(CF_TEXT));
        HGLOBAL text = target.GetGlobalData(CF_TEXT);
        EXPECT_EQ(BytesOf(text), std::string("http://h/\0", 10));
        GlobalFree(text);
        // Asked twice, but "Quibel" is rendered only once.
        for (int i = 0; i < 2; ++i) {
            HGLOBAL records = target.GetGlobalData(Format("Quibel"));
            EXPECT_EQ(BytesOf(records), "records");
            GlobalFree(records);
        }
        EXPECT_TRUE(target.IsDataAvailable(Format("QuibelDD"))) << "announced";
        EXPECT_EQ(target.GetGlobalData(Format("QuibelDD")), nullptr) << "rendering refused";
        EXPECT_EQ(target.GetGlobalData(CF_HDROP), nullptr);
        return DROPEFFECT_MOVE;
    });
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The count of 2 is one render of "Quibel", whose second request reuses the data, plus one
    // refused attempt for "QuibelDD".
    EXPECT_EQ(source.renders, 2) << "each delayed format once";
}

TEST(OleDataTest, RenderingErrorIsRaisedAfterTheDragAndDataOutlivingItsSourceIsEmpty)
{
    auto source = std::make_unique<CCountingSource>();
    source->fail = true;
    source->DelayRenderData(Format("Quibel"));
    CHookGuard hook([](const QMimeData& mime, DROPEFFECT) {
        // Qt asks from its event dispatch, which the error must not cross.
        EXPECT_TRUE(mime.data("application/x-quibel").isEmpty());
        return DROPEFFECT_COPY;
    });
    // The exception from rendering arrives from DoDragDrop after the hook has returned, not inside
    // the hook.
    EXPECT_THROW(source->DoDragDrop(), std::runtime_error);

    const QMimeData* mime = source->GetMimeData();
    COleDataObject target;
    target.Attach(mime);
    EXPECT_TRUE(mime->hasFormat("application/x-quibel"));
    // Once the source is destroyed, the attached target no longer reports its formats.
    source.reset();
    EXPECT_FALSE(target.IsDataAvailable(Format("Quibel"))) << "the data went with its source";
}

// pFiles is the offset of the name list from the block's start. Passing an offset lets a case
// point it outside the block or into the header.
std::string DropFiles(const std::string& names, bool wide, DWORD offset = sizeof(DROPFILES))
{
    DROPFILES header {};
    header.pFiles = offset;
    header.fWide = wide;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + names;
}

std::vector<std::string> QueryAll(HGLOBAL block)
{
    std::vector<std::string> names;
    // Index 0xFFFFFFFF asks for the number of names.
    UINT count = DragQueryFileA(block, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // A null buffer returns the length without its zero, hence the +1.
        std::string name(DragQueryFileA(block, i, nullptr, 0) + 1, '\0');
        name.resize(DragQueryFileA(block, i, name.data(), static_cast<UINT>(name.size())));
        names.push_back(name);
    }
    return names;
}

TEST(OleDataTest, DropFilesAreReadInsideTheirBlock)
{
    std::string wide;
    // Each UTF-16 unit, including embedded zeros, is stored low byte first.
    for (char16_t unit : std::u16string(u"/tmp/日\0/b\0\0", 11))
        wide += std::string {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    struct Case
    {
        const char* name;
        std::string block;
        std::vector<std::string> files;
    };
    // Offsets 400 and 4 and an 8-byte block give no names. In the odd wide tail, the lone "x" byte
    // is half a unit and is dropped.
    const Case cases[] = {
        {"ANSI names", DropFiles(std::string("/a\0/表\0\0", 9), false), {"/a", "/表"}},
        {"wide names", DropFiles(wide, true), {"/tmp/日", "/b"}},
        {"last name without its zero", DropFiles("/a", false), {"/a"}},
        {"list offset past the block", DropFiles(std::string("/a\0\0", 4), false, 400), {}},
        {"list offset inside the header", DropFiles(std::string("/a\0\0", 4), false, 4), {}},
        {"shorter than its header", std::string(8, '\0'), {}},
        {"odd wide tail", DropFiles(std::string("/\0x", 3), true), {"/"}},
    };
    for (const Case& test : cases) {
        HGLOBAL block = BlockOf(test.block);
        EXPECT_EQ(QueryAll(block), test.files) << test.name;
        // An index equal to the count yields 0.
        EXPECT_EQ(DragQueryFileA(block, static_cast<UINT>(test.files.size()), nullptr, 0), 0u)
            << test.name;
        GlobalFree(block);
    }

    HGLOBAL block = BlockOf(DropFiles(std::string("/表x\0\0", 6), false));
    char buffer[3];
    // Three bytes leave two for text. "/" fits, but the next character would be split, so only "/"
    // is copied and 1 is returned.
    EXPECT_EQ(DragQueryFileA(block, 0, buffer, sizeof buffer), 1u) << "never half a character";
    EXPECT_STREQ(buffer, "/");
    GlobalFree(block);
}

} // namespace
