#include "tests/aec_common/FailingAllocation.h"

#include <new>

namespace {
thread_local bool t_failNothrow = false;
thread_local uint64_t t_nothrowCalls = 0;
}  // namespace

FailNothrowAllocations::FailNothrowAllocations() { t_failNothrow = true; }
FailNothrowAllocations::~FailNothrowAllocations() { t_failNothrow = false; }
uint64_t NothrowAllocationsOnThisThread() { return t_nothrowCalls; }

// The program's nothrow allocations, over the throwing forms so that the library's
// delete and delete[] still match them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_nothrowCalls;
  if (t_failNothrow) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++t_nothrowCalls;
  if (t_failNothrow) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
