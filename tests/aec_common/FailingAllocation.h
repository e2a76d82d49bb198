#pragma once
// While a FailNothrowAllocations lives, every nothrow operator new and new[] of this
// thread returns null (as when memory runs out).
class FailNothrowAllocations {
 public:
  FailNothrowAllocations();
  ~FailNothrowAllocations();
  FailNothrowAllocations(const FailNothrowAllocations&) = delete;
  FailNothrowAllocations& operator=(const FailNothrowAllocations&) = delete;
};
