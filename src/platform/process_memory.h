// The process-memory seam: what the program asks of the system's memory beside the heap's own
// calls. Pages of its own for a buffer that must go back to the system when dropped (a heap
// block would stay with the heap of the thread that freed it); a hint that a large buffer be
// brought in by huge pages; and how much the heaps hold free, given back on request. On Linux
// these are mmap, madvise and glibc's malloc_trim; on Windows VirtualAlloc, and for the rest
// what the Windows heap does by itself.
#pragma once

#include <cstddef>

namespace avans::platform {

// `size` bytes of fresh zeroed pages of the program's own, readable and writable; null when the
// system gives none. Given back by release_pages with the same size.
void* take_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);

// Asks that the pages of [begin, begin + size) be brought in as huge pages where the system
// does so on request (Linux's transparent huge pages); the caller aligns it to 2 MiB.
void advise_huge_pages(void* begin, std::size_t size);

// The bytes the heaps hold free without giving them back to the system.
std::size_t heap_free_bytes();

// Gives what the heaps hold free back to the system.
void give_back_heap_memory();

}  // namespace avans::platform
