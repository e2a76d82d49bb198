#pragma once
// A tracker that keeps a copy of the previous frame and drops changes whose pixels did
// not really change, compared in blocks of 16 x 16 pixels.
#include "rfb/PixelBuffer.h"
#include "rfb/UpdateTracker.h"

namespace rfb {

class ComparingUpdateTracker : public SimpleUpdateTracker {
 public:
  // source is borrowed and must outlive the tracker.
  explicit ComparingUpdateTracker(PixelBuffer* source);
  // The first call takes a copy of the frame; later calls replace changed by the
  // blocks that differ from the copy (and update the copy).
  virtual void Compare();

  static constexpr int BLOCK_SIZE = 16;

 private:
  void CompareRect(const Rect& r, Region* newChanged);

  PixelBuffer* source;
  ManagedPixelBuffer previous;
  bool firstRun = true;
};

}  // namespace rfb
