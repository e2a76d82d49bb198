#pragma once
// The grid of a split-screen layout: R rows by C columns of atoms, numbered row-major from
// the top-left. Main thread only.
#include <cstdint>
#include <vector>

#include "ui/meeting/video/KQVirtualAtomModel.h"

class KQVirtualSplitScreenAreaModel {
 public:
  // Sets atomCount to R x C and builds that many free atoms; NO when the product is 0.
  bool updateAtomCount();
  void buildAtomItems();
  // Marks the block of row x colmn atoms whose top-left atom is origin. The block must lie
  // inside the grid.
  void setAtomUsedFromIndex(int64_t origin, uint64_t row, uint64_t colmn, bool bUsed);
  // The first atom at or after start (row-major) whose row x colmn block fits the grid and
  // is free, or -1.
  int64_t searchNotBeUsedAtomFromIndex(int64_t start, uint64_t row, uint64_t colmn) const;

  uint64_t rowCount = 0;
  uint64_t colmnCount = 0;
  uint64_t atomCount = 0;
  std::vector<KQVirtualAtomModel> atoms;
};
