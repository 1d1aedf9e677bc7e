#include "model/QbTextStream.h"

#include <algorithm>
#include <istream>
#include <string>

namespace {

constexpr char kLineFeed = '\n';
// Stands for a line feed inside a value.
constexpr char kStoredLineFeed = '\x0B';

} // namespace

CQbTextStream::CQbTextStream(CTextFileInput& input)
    : input(&input)
{
}

CQbTextStream::CQbTextStream(CTextFileOutput& output)
    : output(&output)
{
}

void CQbTextStream::ReadLine(CString& line)
{
    std::string& text = line.Str();
    text.clear();
    if (!input)
        throw std::ios_base::failure("no input stream");
    std::getline(*input, text);
    // The record readers stop only at an error, so the end of the file must
    // raise even on a stream that was not asked to.
    if (input->fail())
        throw std::ios_base::failure("end of the text data");
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    std::replace(text.begin(), text.end(), kStoredLineFeed, kLineFeed);
}

void CQbTextStream::WriteLine(const CString& line)
{
    if (!output)
        throw std::ios_base::failure("no output stream");
    std::string& text = buffer.Str();
    text.assign(line.Str());
    std::replace(text.begin(), text.end(), kLineFeed, kStoredLineFeed);
    text.push_back(kLineFeed);
    // No flush after each line: the output replaces its file only when it
    // is closed, so a flush would cost a system call a line (fifteen times
    // the whole save for a large tree) and show nothing to anyone; a failed
    // write still fails the close.
    output->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void CQbTextStream::Close()
{
    if (input)
        input->close();
    if (output)
        output->close();
}
