#pragma once
// One item of a split-screen layout: a block of whole atoms named by its top-left atom.
// Main thread only.
#include <cstdint>

class KQVirtualVideoItemModel {
 public:
  KQVirtualVideoItemModel() = default;
  KQVirtualVideoItemModel(int64_t index, int64_t origin, uint64_t row, uint64_t colmn) {
    setItemData(index, origin, row, colmn);
  }
  void setItemData(int64_t index, int64_t origin, uint64_t row, uint64_t colmn) {
    itemIndex = index;
    originIndex = origin;
    rowCount = row;
    colmnCount = colmn;
  }

  int64_t itemIndex = 0;  // position in the layout's display order, set by the build
  int64_t originIndex = 0;
  uint64_t rowCount = 0;
  uint64_t colmnCount = 0;
};
