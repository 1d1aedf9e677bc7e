// Backing fresh memory with pages in one request. The system gives a new
// process's memory its pages only as each is first written, one fault per
// page; where a fault is dear (tens of microseconds under some hypervisors),
// a block that is about to be filled whole is cheaper backed in one call.
#pragma once

#include <cstddef>

// Asks the system to back the whole pages inside the block now, as writing
// them would. A block whose first whole page is backed already is taken for
// memory the process used before and left as it is. Pages already backed
// keep their contents; a system that cannot do it leaves the pages to be
// backed as they are written. Nothing else changes either way.
void BackWithPages(void* memory, std::size_t size) noexcept;
