// A data file opened as the document opens it, in either form (the archive
// of the binary file and the lines of the text file), then saved and opened
// again: the same tree and tree state come back, and a file the program
// wrote is written again the same.
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbTextStream.h"
#include "model/TreeEditing.h"
#include "platform/errors/CException.h"
#include "platform/files/CMemFile.h"
#include "platform/streams/CArchive.h"
#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <new>
#include <string>
#include <string_view>

namespace {

enum class Form
{
    Binary,
    Text,
};

// A data set's roots, deleted with it.
struct CLoaded : CQbFileData
{
    CLoaded()
        : CQbFileData({}, CTreeState())
    {
    }
    ~CLoaded() override { DeleteObjects(roots); }
    CLoaded(const CLoaded&) = delete;
    CLoaded& operator=(const CLoaded&) = delete;
};

// False when the document would refuse the file: an error of its medium or
// its records, or memory it cannot have.
bool Load(Form form, std::string_view bytes, CLoaded& data)
{
    try {
        if (form == Form::Binary) {
            CMemFile file;
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            file.SeekToBegin();
            CArchive archive(&file, CArchive::load);
            CQbArchiveStream stream(archive);
            data.Load(stream);
            return true;
        }
        const std::string path = fuzz::WriteRunFile("data.qbt", bytes);
        CTextFileInput input;
        input.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        input.open(path.c_str());
        CQbTextStream stream(input);
        data.Load(stream);
        return true;
    } catch (const CException&) {
    } catch (const std::ios_base::failure&) {
    } catch (const std::bad_alloc&) {
    }
    if (!data.roots.empty())
        fuzz::Fail("a load that fails keeps no node");
    return false;
}

std::string Save(Form form, CLoaded& data)
{
    if (form == Form::Binary) {
        CMemFile file;
        CArchive archive(&file, CArchive::store);
        CQbArchiveStream stream(archive);
        if (!data.Save(stream))
            fuzz::Fail("a data set with roots is saved");
        stream.Close();
        std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    const std::string path = fuzz::RunFolder() + "/tmp/saved.qbt";
    CTextFileOutput output;
    output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    output.open(path.c_str());
    CQbTextStream stream(output);
    if (!data.Save(stream))
        fuzz::Fail("a data set with roots is saved");
    stream.Close();
    return fuzz::ReadRunFile(path);
}

// A text as the file keeps it: without white space at its ends (a byte of
// a double-byte character is none).
std::string Kept(const CString& text)
{
    const std::string& bytes = text.Str();
    std::size_t begin = 0;
    while (begin < bytes.size() && IsAsciiSpace(static_cast<unsigned char>(bytes[begin])))
        ++begin;
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < bytes.size();) {
        const std::size_t length = Cp932CharLength(bytes.data() + pos, bytes.size() - pos);
        if (length != 1 || !IsAsciiSpace(static_cast<unsigned char>(bytes[pos])))
            end = pos + length;
        pos += length;
    }
    return bytes.substr(begin, end - begin);
}

// A state as the file keeps it: a check or download under way when the
// file was written is saved as the normal state.
std::int32_t KeptState(const CQbObject* node)
{
    const std::int32_t state = node->GetState();
    return state == STATE_CHECKING || state == STATE_DOWNLOADING ? STATE_NORMAL : state;
}

int Children(const CQbObject* node)
{
    return node->GetChildren() ? static_cast<int>(node->GetChildren()->size()) : -1;
}

// The node as the file keeps it, equal to the other one; a node that
// differs is reported.
bool SameAsKept(const CQbObject* a, const CQbObject* b)
{
    const bool same = a->GetType() == b->GetType() && a->GetID() == b->GetID()
        && Kept(a->GetTitle()) == Kept(b->GetTitle()) && Kept(a->GetURL()) == Kept(b->GetURL())
        && Kept(a->GetComment()) == Kept(b->GetComment())
        && Kept(a->GetCheckURL()) == Kept(b->GetCheckURL())
        && Kept(a->GetCheckMessage()) == Kept(b->GetCheckMessage())
        && Kept(a->GetCheckOption()) == Kept(b->GetCheckOption())
        && Kept(a->GetOption()) == Kept(b->GetOption()) && a->GetAddTime() == b->GetAddTime()
        && a->GetModifyTime() == b->GetModifyTime() && a->GetUpdateTime() == b->GetUpdateTime()
        && a->GetVisitTime() == b->GetVisitTime() && a->GetVisitCount() == b->GetVisitCount()
        && a->GetRank() == b->GetRank() && a->GetScore() == b->GetScore()
        && a->GetCheckCode() == b->GetCheckCode() && a->GetCheckSize() == b->GetCheckSize()
        && KeptState(a) == KeptState(b) && a->GetMethod() == b->GetMethod()
        && Children(a) == Children(b);
    if (!same) {
        std::fprintf(stderr, "differs: type %d id %d, read back: type %d id %d\n", a->GetType(),
            a->GetID(), b->GetType(), b->GetID());
        return false;
    }
    for (int i = 0; i < Children(a); ++i) {
        if (!SameAsKept((*a->GetChildren())[static_cast<std::size_t>(i)],
                (*b->GetChildren())[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

// The lines of a saved file, one a line, for a report.
std::string Printable(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || (byte >= 0x20 && byte < 0x7F))
            out += c;
        else if (c != '\r')
            out += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4])
                + std::string(1, "0123456789ABCDEF"[byte & 15]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The first byte picks the form: even for the binary file, odd for the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Form form = (data[0] & 1) ? Form::Text : Form::Binary;
    CLoaded first;
    if (!Load(form, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), first)
        || first.roots.empty())
        return 0;
    const std::string saved = Save(form, first);
    CLoaded second;
    if (!Load(form, saved, second))
        fuzz::Fail("a saved data file opens again", saved);
    if (second.roots.size() != first.roots.size())
        fuzz::Fail("a saved data file holds the roots it was saved with", saved);
    for (std::size_t i = 0; i < first.roots.size(); ++i) {
        if (!SameAsKept(first.roots[i], second.roots[i]))
            fuzz::Fail("a saved data file reads back the tree it was saved from", saved);
    }
    if (second.treeState.GetSelectedFolderID() != first.treeState.GetSelectedFolderID()
        || second.treeState.GetExpandedFolderIDs() != first.treeState.GetExpandedFolderIDs())
        fuzz::Fail("a saved data file reads back the same tree state", saved);
    // Once the program has written the file, it writes it again the same.
    const std::string again = Save(form, second);
    CLoaded third;
    if (!Load(form, again, third))
        fuzz::Fail("a saved data file opens again", again);
    const std::string last = Save(form, third);
    if (last != again) {
        std::fprintf(stderr, "saved:\n%s\nread back and saved:\n%s\n", Printable(again).c_str(),
            Printable(last).c_str());
        fuzz::Fail("a data file saved again gives the same bytes", again);
    }
    return 0;
}
