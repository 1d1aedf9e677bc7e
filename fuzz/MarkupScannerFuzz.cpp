// The scanner that tells who reads each place of a page (the markup's
// reader, a script or style sheet engine, or no one), against the HTML
// standard's tokenizer (fuzz/reference/HtmlTokenizer.h): each character's
// reader is the one the tokenizer's state for it gives, and the text the
// page save leaves alone as shown as written is exactly the text the
// tokenizer reads in the xmp and plaintext states.
#include "checker/MarkupScanner.h"
#include "reference/HtmlTokenizer.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

const char* NameOf(TextReader reader)
{
    switch (reader) {
    case TextReader::Markup:
        return "markup";
    case TextReader::Script:
        return "script";
    case TextReader::Style:
        return "style";
    case TextReader::Shown:
        return "shown";
    }
    return "?";
}

TextReader ProgramsReaderOf(reference::TokenizerReader reader)
{
    switch (reader) {
    case reference::TokenizerReader::Script:
        return TextReader::Script;
    case reference::TokenizerReader::Style:
        return TextReader::Style;
    case reference::TokenizerReader::Shown:
        return TextReader::Shown;
    case reference::TokenizerReader::Markup:
        break;
    }
    return TextReader::Markup;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The bytes are the page's characters, one each.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    std::u16string text;
    for (unsigned char c : page)
        text += static_cast<char16_t>(c);
    const std::vector<reference::TokenizerReader> expected = reference::ReadersOfCharacters(text);
    CMarkupScanner scanner(false);
    TextStretches shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TextReader read = scanner.Take(text[i]).reader;
        const TextReader wanted = ProgramsReaderOf(expected[i]);
        if (read != wanted) {
            std::fprintf(stderr, "character %zu: the scanner reads it as %s, the tokenizer as %s\n",
                i, NameOf(read), NameOf(wanted));
            fuzz::Fail("each place is read as the tokenizer's state for it says", page);
        }
        if (wanted != TextReader::Shown)
            continue;
        if (!shown.empty() && shown.back().second == i)
            shown.back().second = i + 1;
        else
            shown.emplace_back(i, i + 1);
    }
    if (FindTextShownAsWritten(page) != shown)
        fuzz::Fail("the text left alone as shown as written is what the tokenizer shows", page);
    return 0;
}
