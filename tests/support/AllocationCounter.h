#pragma once
// Counts the allocations a thread makes through the global operator new. A test program
// that calls AllocationsOnThisThread links in counting replacements of operator new and
// delete (over malloc and free); programs that never call it keep the library's own.
#include <cstddef>
#include <cstdint>

namespace testsupport {

// Allocations this thread has made since it started. Readable at any time, also while
// the thread's thread-local objects are being destroyed.
uint64_t AllocationsOnThisThread();
// The largest single allocation this thread made since the last reset.
std::size_t LargestAllocationOnThisThread();
void ResetLargestAllocationOnThisThread();

// While one lives, this thread's nothrow operator new and new[] return null, as when
// memory runs out; each refused call still counts as an allocation. The throwing forms,
// which a failure path's own logging may use, still allocate.
class RefuseNothrowAllocations {
 public:
  RefuseNothrowAllocations();
  ~RefuseNothrowAllocations();
  RefuseNothrowAllocations(const RefuseNothrowAllocations&) = delete;
  RefuseNothrowAllocations& operator=(const RefuseNothrowAllocations&) = delete;
};

// The allocations this thread made since the object was made.
class AllocationCount {
 public:
  AllocationCount() : m_start(AllocationsOnThisThread()) {}
  uint64_t Made() const { return AllocationsOnThisThread() - m_start; }

 private:
  uint64_t m_start;
};

}  // namespace testsupport
