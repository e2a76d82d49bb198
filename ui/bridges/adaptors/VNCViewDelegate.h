#pragma once
// Told the remote desktop's size, on the main thread.
#include "platform/foundation/NSGeometry.h"

class VNCViewDelegate {
 public:
  virtual void onVNCCallBack(NSSize size) = 0;

 protected:
  ~VNCViewDelegate() = default;
};
