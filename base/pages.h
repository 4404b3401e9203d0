// base/pages.h: making the pages of a fresh, large allocation in one call, large buffers
// mapped in huge pages, and a thread's heap grown ahead of many small allocations.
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

// Grows the heap that the calling thread's allocations come from by about `bytes`, in steps
// of 120 KiB, and gives the memory back at once, in one call: nothing stays resident, and the
// heap can then grow that far again without asking the kernel. glibc grows a thread's own heap
// by what each allocation lacks, with one mprotect a time, and every one takes the process's
// memory map lock for writing, which the other threads' page faults take too: eight threads
// reading task files spent a sixth of their time in those calls, most of it waiting on each
// other. Where the heap is not glibc's, it costs a few allocations and nothing more.
void heap_grow_ahead(size_t bytes);

}  // namespace base
