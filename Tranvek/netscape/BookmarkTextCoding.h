// How a bookmark file's bytes become the code page 932 text the tag reader
// walks. The encoding is decided for the whole file where the file says what
// it is (a byte-order mark, a declared character set, the header of our own
// version 4 export, or text that is all valid UTF-8); only a file that says
// nothing has each line's encoding guessed on its own. What the text holds
// is left to the reader.
#pragma once

#include "platform/text/CString.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bookmark_reading {

// The dialect of version 4 files, whose text may be in any Japanese
// encoding; any other is that of version 6/7 files.
constexpr int kDialect4 = 0;

// A file's bytes, in memory that is not cleared before they are read into it.
struct FileBytes
{
    struct Free
    {
        void operator()(char* block) const noexcept { std::free(block); }
    };
    // From the C library's allocator, so that a text converted in place can
    // give back the bytes it no longer needs without being copied.
    std::unique_ptr<char, Free> data;
    std::size_t size = 0;

    std::string_view View() const { return std::string_view(data.get(), size); }
    void Release()
    {
        data.reset();
        size = 0;
    }
    // Keeps the first `kept` bytes only: a UTF-8 file of Japanese titles
    // shrinks by a third of their bytes, which the tree being built can use.
    void Shrink(std::size_t kept)
    {
        if (kept >= size)
            return;
        if (char* smaller
            = static_cast<char*>(std::realloc(data.get(), std::max<std::size_t>(kept, 1)))) {
            data.release();
            data.reset(smaller);
        }
        size = kept;
    }
};

// A bookmark file's text in code page 932 and what its bytes said of it.
struct FileText
{
    FileBytes bytes;
    std::string converted;
    // In `bytes` where the text was code page 932 or UTF-8 converted in
    // place, else in `converted`.
    std::string_view text;
    // The sorted offsets in `text` of the characters that were written as
    // others on the way there.
    std::vector<std::size_t> changedAt;
    // Our own version 4 export that escapes its texts as entities.
    bool escapedVersion4 = false;
    // Our own version 4 export from before that.
    bool unescapedVersion4 = false;
};

// Reads the file at `path` into `file`; false when it cannot be read.
bool ReadFileText(const CString& path, int dialect, FileText& file);

// Makes each character of `text` that is no code page 932 character one
// space, which a read counts as a lost character: a pair or a byte the code
// page does not define, a first byte without its second, and a zero byte,
// which would end the program's text there. A first byte goes with the byte
// after it unless that one is ASCII, which stands for itself, as browsers
// read Shift_JIS. `changedAt` (sorted offsets in `text`) is kept in step
// and gets the spaces' offsets. The text's new length.
std::size_t LoseWhatIsNoCp932(char* text, std::size_t length, std::vector<std::size_t>& changedAt);

} // namespace bookmark_reading
