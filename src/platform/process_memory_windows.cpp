// The Windows side of process memory. The Windows heap serves a block of more than about half a
// megabyte straight from VirtualAlloc and gives it back when it is freed, and decommits large
// free ranges by itself, so what it holds free between calls is small: heap_free_bytes tells
// none, and giving back asks the C runtime to compact its heap. Huge pages are no hint there:
// large pages need a privilege a user does not hold and are taken only when memory is
// allocated, so the hint does nothing.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <malloc.h>

#include "platform/process_memory.h"

namespace avans::platform {

void* take_pages(std::size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_pages(void* pages, std::size_t) {
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

void advise_huge_pages(void*, std::size_t) {}

std::size_t heap_free_bytes() { return 0; }

void give_back_heap_memory() { _heapmin(); }

}  // namespace avans::platform
