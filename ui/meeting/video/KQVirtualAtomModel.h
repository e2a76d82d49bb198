#pragma once
// One cell of a split-screen grid. Main thread only.
#include <cstdint>

class KQVirtualAtomModel {
 public:
  KQVirtualAtomModel() = default;
  explicit KQVirtualAtomModel(int64_t id) : atomID(id) {}

  int64_t atomID = -1;
  bool bUsed = false;  // an item covers it
};
