// A Netscape bookmark file imported as the plug-in imports it (both
// dialects), then exported and imported again: the same tree comes back.
#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/BookmarkWriter.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "model/QbFolder.h"
#include "platform/text/CodePage.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The first text read that holds bytes of no code page 932 character or a
// zero byte; checked once the tree has come back, so that the round trip is
// tried on every input.
std::string g_brokenText;

// A text as it reads: code page 932 has more than one form of some
// characters (the NEC and IBM copies of a sign or a kanji), of which the
// UTF-8 file keeps only the character.
// Control characters are written as escapes, so that a report shows them.
std::string Shown(const CString& text)
{
    std::string shown;
    for (char c : Utf16ToUtf8(Cp932ToUtf16(text.Str()))) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// A time an item got when the file gave none (or one still to come) reads
// as "now", whatever second it was.
std::string TimeText(std::int32_t time, std::int32_t now)
{
    return time >= now ? "now" : std::to_string(time);
}

void AppendTree(std::string& out, const CQbObject* node, int depth, std::int32_t now)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::to_string(node->GetType()) + " [" + Shown(node->GetTitle()) + "] ["
        + Shown(node->GetURL()) + "] [" + Shown(node->GetComment()) + "] "
        + TimeText(node->GetAddTime(), now) + " " + TimeText(node->GetVisitTime(), now) + " "
        + TimeText(node->GetModifyTime(), now) + "\n";
    for (const CString& text : {node->GetTitle(), node->GetURL(), node->GetComment()}) {
        if (g_brokenText.empty()
            && (fuzz::FirstNonCp932(text.Str()) != std::string::npos
                || text.Str().find('\0') != std::string::npos))
            g_brokenText = text.Str();
    }
    if (const CQbObjectVector* children = node->GetChildren()) {
        for (const CQbObject* child : *children)
            AppendTree(out, child, depth + 1, now);
    }
}

// The tree read from the file; false when the file nests deeper than a
// data file holds, which the import refuses.
bool Read(int dialect, const std::string& path, std::string& tree, std::int32_t now)
{
    CQbBookmarkBuilder builder;
    CBookmarkParser parser(&builder);
    try {
        const BOOL read = dialect == 1 ? parser.ParseVersion6File(path.c_str())
                                       : parser.ParseVersion4File(path.c_str());
        if (!read)
            fuzz::Fail("a file that is there is read");
    } catch (const CQbBookmarkBuilderError&) {
        return false;
    }
    AppendTree(tree, builder.GetRoot(), 0, now);
    // Written in the same dialect, for the second read.
    CBookmarkWriter writer;
    const std::string written = fuzz::RunFolder() + "/tmp/written.html";
    const int done = dialect == 1 ? writer.WriteVersion6(written.c_str(), builder.GetRoot())
                                  : writer.WriteVersion4(written.c_str(), builder.GetRoot());
    if (done != 1)
        fuzz::Fail("an imported tree is exported");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The first byte picks the dialect: 0 for the version 4 reader, else 6/7.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int dialect = data[0] & 1;
    const std::string path = fuzz::WriteRunFile(
        "bookmarks.html", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const auto now = static_cast<std::int32_t>(std::time(nullptr));
    g_brokenText.clear();
    std::string first;
    if (!Read(dialect, path, first, now))
        return 0;
    std::string second;
    if (!Read(dialect, fuzz::RunFolder() + "/tmp/written.html", second, now))
        fuzz::Fail("an exported tree imports again", first);
    if (first != second) {
        std::fprintf(stderr, "imported:\n%s\nexported and imported again:\n%s\n", first.c_str(),
            second.c_str());
        fuzz::Fail("an imported tree exported and imported again is the same tree");
    }
    if (!g_brokenText.empty()) {
        // A zero byte would end the text where the document is saved.
        if (g_brokenText.find('\0') != std::string::npos)
            fuzz::Fail("an imported text holds no zero byte", g_brokenText);
        fuzz::RequireWholeCp932("an imported text is whole code page 932 characters", g_brokenText);
    }
    return 0;
}
