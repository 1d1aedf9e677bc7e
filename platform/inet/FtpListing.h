// Internal to the network layer: the lines of an FTP folder listing (LIST)
// in the Unix form of ls and the DOS form of Windows servers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quibel_inet {

struct FtpListingEntry
{
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
    // The listing's date and time read as UTC, in seconds since 1970 (0 for
    // an earlier date).
    std::int64_t time = 0;
};

// One line without its line end. FALSE for lines of neither form ("total
// 12", blank lines). `now` (seconds since 1970) gives the year of a Unix
// entry that shows a time of day instead: the latest that does not put the
// entry more than a day into the future.
bool ParseFtpListLine(std::string_view line, std::int64_t now, FtpListingEntry& entry);

} // namespace quibel_inet
