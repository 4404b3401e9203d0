// base/pages.h: making the pages of a fresh, large allocation in one call.
#pragma once
#include <cstddef>

namespace base {

// Makes the pages wholly inside [data, data + bytes) writable and resident at once (the
// kernel's MADV_POPULATE_WRITE), as zero pages stay zero. A buffer that is about to be
// written whole otherwise takes one page fault every 4 KB, which on a loaded virtual machine
// costs many times the write itself. Where the kernel lacks the call nothing happens and the
// faults come as before.
void pages_populate(void* data, size_t bytes);

}  // namespace base
