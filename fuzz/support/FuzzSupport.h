// What the fuzz targets share: a process of its own folders, the failure of a
// property, the test for whole code page 932 text, files holding an input,
// and the cutting of an input into a page and its response headers.
#pragma once

#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Once per process, from LLVMFuzzerInitialize: fresh HOME and XDG folders
// (nothing of the user's own settings is read or written), the C locale,
// Japan's time zone and an offscreen Qt. Message boxes are answered with
// the answer of closing them. The folders are removed at the end, unless
// QUIBEL_FUZZ_KEEP is set: then the files of the last input stay there.
void PrepareProcess();
// The fresh folder of this process, removed at its end.
const std::string& RunFolder();

// Reports the property that did not hold, with the bytes it is about, and
// aborts: libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* property, std::string_view bytes = std::string_view());

// The text and the offset of its first byte that is not part of a code page
// 932 character: a lead byte without its trail byte, a pair the code page
// does not define, or a single byte it does not define (0x80, 0xA0,
// 0xFD-0xFF). npos when the text is whole.
std::size_t FirstNonCp932(std::string_view text);
// The same, failing with the property's name.
void RequireWholeCp932(const char* property, std::string_view text);

// The bytes as a file of the run folder, rewritten for each input; its path.
std::string WriteRunFile(const std::string& name, std::string_view bytes);
std::string ReadRunFile(const std::string& path);

// A page as fetched: the first byte picks the response's Content-Type line
// (none, a type alone, a type with one of the sets pages use, or the rest of
// the input up to its first line feed), and whether the page is a style
// sheet; the bytes after it are the body.
struct PageInput
{
    CString headers;
    std::string body;
    bool styleSheet = false;
};
PageInput SplitPageInput(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
