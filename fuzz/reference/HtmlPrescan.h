// A reference for the fuzz targets: the HTML standard's "prescan a byte
// stream to determine its encoding", step for step, with "get an
// attribute", the extraction of a charset from a meta element's content and
// "get an XML encoding", over the first 1024 bytes as browsers read them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reference {

// The name of the encoding the prescan of the first `window` bytes returns
// (as reference::EncodingOfLabel names encodings), empty when it returns
// none.
std::string PrescanEncoding(std::string_view bytes, std::size_t window = 1024);

} // namespace reference
