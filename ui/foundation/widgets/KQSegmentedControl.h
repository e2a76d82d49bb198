#pragma once
// The client's segmented control: the platform's, with nothing of its own; available to
// interface descriptions by class name.
#include <memory>

#include "platform/appkit/NSSegmentedControl.h"

class KQSegmentedControl final : public NSSegmentedControl {
 public:
  static std::shared_ptr<KQSegmentedControl> make(NSRect frame = {}) {
    return std::make_shared<KQSegmentedControl>(frame);
  }
  using NSSegmentedControl::NSSegmentedControl;
};
