// base/pages.h: making the pages of a fresh, large allocation in one call, and large buffers
// mapped in huge pages.
#pragma once
#include <cstddef>

namespace base {

// Makes the pages wholly inside [data, data + bytes) writable and resident at once (the
// kernel's MADV_POPULATE_WRITE), as zero pages stay zero. A buffer that is about to be
// written whole otherwise takes one page fault every 4 KB, which on a loaded virtual machine
// costs many times the write itself. Where the kernel lacks the call nothing happens and the
// faults come as before.
void pages_populate(void* data, size_t bytes);

// Maps `bytes` of fresh, zeroed memory in whole 2 MiB pieces aligned to 2 MiB and asks for huge
// pages there (`*mapped` says how much was mapped); each huge page is made where it is first
// written, so only those are resident. On the virtual machines we measure on, a page the host
// has not mapped yet costs several microseconds at its first access even when populated: in
// small pages a window-sized buffer then costs tens of milliseconds the first time a frame
// reaches all of it, in huge pages well under one. Null when nothing could be mapped.
void* pages_map(size_t bytes, size_t* mapped);
// Unmaps what pages_map gave; null is ignored.
void pages_unmap(void* data, size_t mapped);

}  // namespace base
