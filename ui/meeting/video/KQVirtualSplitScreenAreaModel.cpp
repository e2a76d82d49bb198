/*
 * Keeps the occupancy map of a grid: atoms are rebuilt as free from the side lengths, blocks are
 * marked, and a row-major search finds the next free block, so the atoms must be built before
 * marking or searching.
 */
#include "ui/meeting/video/KQVirtualSplitScreenAreaModel.h"

bool KQVirtualSplitScreenAreaModel::updateAtomCount() {
  atomCount = rowCount * colmnCount;
  if (atomCount == 0) return false;
  buildAtomItems();
  return true;
}

void KQVirtualSplitScreenAreaModel::buildAtomItems() {
  atoms.clear();
  atoms.reserve(atomCount);
  for (uint64_t i = 0; i < atomCount; ++i) atoms.emplace_back(static_cast<int64_t>(i));
}

void KQVirtualSplitScreenAreaModel::setAtomUsedFromIndex(int64_t origin, uint64_t row, uint64_t colmn, bool bUsed) {
  for (uint64_t r = 0; r < row; ++r) {
    for (uint64_t c = 0; c < colmn; ++c) {
      uint64_t n = static_cast<uint64_t>(origin) + c + r * colmnCount;
      if (n < atoms.size()) atoms[n].bUsed = bUsed;
    }
  }
}

int64_t KQVirtualSplitScreenAreaModel::searchNotBeUsedAtomFromIndex(int64_t start, uint64_t row, uint64_t colmn) const {
  if (row > rowCount || colmn > colmnCount) return -1;
  uint64_t i = start < 0 ? 0 : static_cast<uint64_t>(start);
  for (; i < atoms.size(); ++i) {
    if (atoms[i].bUsed) continue;
    // The fit test must precede the scan, whose index would otherwise run into the next row: with
    // 4 columns, a block 2 wide at atom 3 would test atoms 3 and 4.
    if (i / colmnCount + row > rowCount || i % colmnCount + colmn > colmnCount) continue;
    bool free = true;
    for (uint64_t y = 0; y < row && free; ++y) {
      for (uint64_t x = 0; x < colmn && free; ++x) free = !atoms[i + x + y * colmnCount].bUsed;
    }
    if (free) return static_cast<int64_t>(i);
  }
  return -1;
}
