#pragma once
// While a FailNothrowAllocations lives, every nothrow operator new and new[] of this
// thread returns null (as when memory runs out).
#include <cstdint>

class FailNothrowAllocations {
 public:
  FailNothrowAllocations();
  ~FailNothrowAllocations();
  FailNothrowAllocations(const FailNothrowAllocations&) = delete;
  FailNothrowAllocations& operator=(const FailNothrowAllocations&) = delete;
};

// Nothrow operator new and new[] calls this thread has made, refused ones included.
uint64_t NothrowAllocationsOnThisThread();
