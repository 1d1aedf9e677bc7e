// Internal to the bookmark reader: HTML entities decoded into the text
// being built (BookmarkEntities.cpp).
#pragma once

#include <string>
#include <string_view>

namespace bookmark_reading {

// DecodeHtmlEntities, appending to `out`.
void AppendDecodedHtml(std::string& out, std::string_view text, bool* changed);

} // namespace bookmark_reading
