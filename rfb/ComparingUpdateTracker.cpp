#include "rfb/ComparingUpdateTracker.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rfb {

ComparingUpdateTracker::ComparingUpdateTracker(PixelBuffer* source_)
    : SimpleUpdateTracker(true), source(source_), previous(source_->getPF(), 0, 0) {
  AddChanged(Region(source->getRect()));
}

void ComparingUpdateTracker::Compare() {
  const Rect frame = source->getRect();
  if (firstRun) {
    previous.setSize(frame.width(), frame.height());
    for (int y = 0; y < frame.height(); y += BLOCK_SIZE) {
      const Rect strip(0, y, frame.width(), std::min(y + BLOCK_SIZE, frame.height()));
      int stride = 0;
      const uint8_t* pixels = source->getPixelsR(strip, &stride);
      if (pixels) previous.imageRect(strip, pixels, stride);
    }
    firstRun = false;
    return;
  }
  std::vector<Rect> rects;
  copied.listRects(&rects, copyDelta.x <= 0, copyDelta.y <= 0);
  for (const Rect& r : rects) previous.copyRect(r, copyDelta);

  Region newChanged;
  changed.unite(copied).listRects(&rects);
  for (const Rect& r : rects) CompareRect(r, &newChanged);
  copied.assign_subtract(newChanged);
  changed = newChanged;
}

void ComparingUpdateTracker::CompareRect(const Rect& r, Region* newChanged) {
  if (!r.enclosed_by(source->getRect()) || !r.enclosed_by(previous.getRect())) return;
  const int bpp = source->bytesPerPixel();
  int srcStride = 0, oldStride = 0;
  const uint8_t* src = source->getPixelsR(r, &srcStride);
  uint8_t* old = previous.getPixelsRW(r, &oldStride);
  if (!src || !old || bpp <= 0) return;
  const size_t srcRow = size_t(srcStride) * size_t(bpp);
  const size_t oldRow = size_t(oldStride) * size_t(bpp);
  const size_t rectRowBytes = size_t(r.width()) * size_t(bpp);
  std::vector<Rect> changedBlocks;
  std::vector<bool> blockDone;
  for (int by = r.tl.y; by < r.br.y; by += BLOCK_SIZE) {
    const int blockBottom = std::min(by + BLOCK_SIZE, r.br.y);
    const int blocksAcross = (r.width() + BLOCK_SIZE - 1) / BLOCK_SIZE;
    blockDone.assign(size_t(blocksAcross), false);
    // Rows are scanned top down: a row equal across the whole rectangle is equal in
    // every block, and each block's first differing row is met in order.
    for (int y = by; y < blockBottom; ++y) {
      const uint8_t* newRow = src + size_t(y - r.tl.y) * srcRow;
      uint8_t* oldRowPtr = old + size_t(y - r.tl.y) * oldRow;
      if (std::memcmp(oldRowPtr, newRow, rectRowBytes) == 0) continue;
      for (int b = 0; b < blocksAcross; ++b) {
        if (blockDone[size_t(b)]) continue;
        const int bx = r.tl.x + b * BLOCK_SIZE;
        const int blockRight = std::min(bx + BLOCK_SIZE, r.br.x);
        const size_t rowBytes = size_t(blockRight - bx) * size_t(bpp);
        const size_t xOffset = size_t(bx - r.tl.x) * size_t(bpp);
        if (std::memcmp(oldRowPtr + xOffset, newRow + xOffset, rowBytes) == 0) continue;
        // This row and the rest of the block go into the copy of the frame.
        for (int cy = y; cy < blockBottom; ++cy)
          std::memcpy(old + size_t(cy - r.tl.y) * oldRow + xOffset, src + size_t(cy - r.tl.y) * srcRow + xOffset,
                      rowBytes);
        changedBlocks.push_back(Rect(bx, by, blockRight, blockBottom));
        blockDone[size_t(b)] = true;
      }
    }
  }
  if (changedBlocks.empty()) return;
  Region blocks;
  blocks.assignRects(changedBlocks);
  newChanged->assign_union(blocks);
}

}  // namespace rfb
