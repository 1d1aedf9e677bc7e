// The lines of an FTP folder listing as the FTP check reads them, in the
// Unix form of ls and the DOS form: a line the server wrote from a file's
// name, kind, size and date reads back as that file; any line read gives a
// name that stands in it, and a Unix date without a year is never more than
// a day ahead of the time it was read.
#include "platform/inet/FtpListing.h"
#include "platform/text/Ascii.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

const char* const kMonths[]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::int64_t UtcTime(int year, int month, int day, int hour, int minute)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    const std::int64_t time = timegm(&fields);
    return time < 0 ? 0 : time;
}

// Reads the bytes of the input in turn, zeros when they are used up.
class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string_view Rest() const
    {
        return std::string_view(reinterpret_cast<const char*>(m_data) + m_at, m_size - m_at);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void Check(bool holds, const char* property, const std::string& line)
{
    if (!holds)
        fuzz::Fail(property, line);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    return 0;
}

// The first byte picks the form: a line written from the fields the next
// bytes give (Unix with a year, Unix with a time, DOS), or the bytes as a
// line read as it comes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const unsigned form = in.Byte() % 4;
    // Some moment between 1990 and 2090.
    const std::int64_t now
        = 631152000 + static_cast<std::int64_t>(in.Byte() << 16 | in.Byte() << 8 | in.Byte()) * 188;
    const bool directory = in.Byte() & 1;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.Byte()) << 24 | in.Byte() << 16
        | in.Byte() << 8 | in.Byte();
    const int year = 1970 + static_cast<int>(in.Byte() % 130);
    const int month = 1 + static_cast<int>(in.Byte() % 12);
    const int day = 1 + static_cast<int>(in.Byte() % 28);
    const int hour = static_cast<int>(in.Byte() % 24);
    const int minute = static_cast<int>(in.Byte() % 60);
    // A name as servers list it: no line end, not beginning with a blank.
    std::string name(in.Rest());
    name = name.substr(0, name.find_first_of("\r\n"));
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);

    quibel_inet::FtpListingEntry entry;
    char line[512];
    if (form == 3 || name.empty() || name.size() > 200) {
        const std::string text(in.Rest().substr(0, in.Rest().find('\n')));
        if (!quibel_inet::ParseFtpListLine(text, now, entry))
            return 0;
        Check(!entry.name.empty() && text.find(entry.name) != std::string::npos,
            "a name read stands in its line", text);
        Check(entry.time >= 0, "a time read is no earlier than 1970", text);
        return 0;
    }
    if (form == 2) {
        const int clock = hour % 12 == 0 ? 12 : hour % 12;
        std::snprintf(line, sizeof line, "%02d-%02d-%04d  %02d:%02d%s  %s ", month, day, year,
            clock, minute, hour < 12 ? "AM" : "PM",
            directory ? "     <DIR>     " : std::to_string(fileSize).c_str());
    } else if (form == 1) {
        std::snprintf(line, sizeof line, "%crw-r--r--   1 owner group %llu %s %2d %02d:%02d ",
            directory ? 'd' : '-', static_cast<unsigned long long>(fileSize), kMonths[month - 1],
            day, hour, minute);
    } else {
        std::snprintf(line, sizeof line, "%crw-r--r--   1 owner group %llu %s %2d  %04d ",
            directory ? 'd' : '-', static_cast<unsigned long long>(fileSize), kMonths[month - 1],
            day, year);
    }
    const std::string text = line + name;
    if (!quibel_inet::ParseFtpListLine(text, now, entry))
        fuzz::Fail("a listed file's line is read", text);
    Check(entry.name == name, "the name read is the file's", text);
    Check(entry.directory == directory, "a folder reads as a folder, a file as a file", text);
    Check(
        entry.size == (form == 2 && directory ? 0 : fileSize), "the size read is the file's", text);
    if (form == 1) {
        // The year that puts the date no more than a day ahead.
        std::tm today = {};
        const std::time_t seconds = static_cast<std::time_t>(now);
        gmtime_r(&seconds, &today);
        int listed = today.tm_year + 1900;
        if (UtcTime(listed, month, day, hour, minute) > now + 86400)
            --listed;
        Check(entry.time == UtcTime(listed, month, day, hour, minute) && entry.time <= now + 86400,
            "a date without a year is the latest not a day ahead", text);
    } else {
        Check(entry.time == UtcTime(year, month, day, form == 2 ? hour : 0, form == 2 ? minute : 0),
            "the date read is the file's", text);
    }
    return 0;
}
