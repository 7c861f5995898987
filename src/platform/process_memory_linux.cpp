/*
 * Maps large buffers straight from the kernel, apart from glibc's heap, which the last two
 * functions measure and trim.
 */
#include <malloc.h>
#include <sys/mman.h>

#include "platform/process_memory.h"

namespace avans::platform {

void* take_pages(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap fails with MAP_FAILED, which is not null.
  return pages == MAP_FAILED ? nullptr : pages;
}

void release_pages(void* pages, std::size_t size) {
  if (pages != nullptr) ::munmap(pages, size);
}

void advise_huge_pages(void* begin, std::size_t size) { ::madvise(begin, size, MADV_HUGEPAGE); }

std::size_t heap_free_bytes() { return ::mallinfo2().fordblks; }

// The 0 leaves no spare room at the heap's top.
void give_back_heap_memory() { ::malloc_trim(0); }

}  // namespace avans::platform
