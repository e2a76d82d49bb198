/*
 * Replaces the global operator new and delete so that tests can observe and refuse allocations.
 * The throwing forms go straight to Allocate or AllocateAligned, which update thread-local figures
 * before calling the C allocator; the nothrow forms first ask RefusedNothrow, then turn an
 * exception into null. The figures are per thread, so other threads' work never disturbs a
 * measurement and no locking is needed.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Trivially destructible, so it stays usable during thread-local teardown.
thread_local uint64_t t_allocations = 0;
// Holds the size as requested, before any rounding; a refused nothrow call leaves it alone.
thread_local std::size_t t_largest = 0;
thread_local bool t_refuseNothrow = false;

void* Allocate(std::size_t size) {
  ++t_allocations;
  if (size > t_largest) t_largest = size;
  // malloc(0) may return null, which would look like exhaustion here; operator new must return a
  // real pointer even for zero bytes.
  if (size == 0) size = 1;
  // Standard operator new behaviour: a new-handler may free memory, so the attempt repeats until
  // it succeeds, no handler is installed, or the handler throws.
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++t_allocations;
  if (size > t_largest) t_largest = size;
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  for (;;) {
    // For 100 bytes at alignment 64, rounded is 163 / 64 * 64 = 128. A zero size rounds to 0 and
    // asks for one alignment unit instead.
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// A nothrow form's answer while this thread refuses them: counted, and no memory.
bool RefusedNothrow() {
  if (!t_refuseNothrow) return false;
  ++t_allocations;
  return true;
}

}  // namespace

namespace testsupport {

uint64_t AllocationsOnThisThread() { return t_allocations; }
std::size_t LargestAllocationOnThisThread() { return t_largest; }
void ResetLargestAllocationOnThisThread() { t_largest = 0; }
// The flag belongs to the constructing thread, so the object must be destroyed on that same
// thread.
RefuseNothrowAllocations::RefuseNothrowAllocations() { t_refuseNothrow = true; }
RefuseNothrowAllocations::~RefuseNothrowAllocations() { t_refuseNothrow = false; }

}  // namespace testsupport

// Every form is replaced, so each allocation is counted once and every block goes back
// through free whichever runtime (the C++ library's or a sanitizer's) is linked.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (RefusedNothrow()) return nullptr;
  // These forms are noexcept: a bad_alloc, or whatever a new-handler throws, would end the program
  // if it got past here.
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (RefusedNothrow()) return nullptr;
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (RefusedNothrow()) return nullptr;
  try {
    return AllocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (RefusedNothrow()) return nullptr;
  try {
    return AllocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from aligned_alloc is released with plain free, so the alignment is not needed.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
