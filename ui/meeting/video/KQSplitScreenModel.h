#pragma once
// The video area's layout state: the split type and parsed layout in force, the border
// between tiles, and the frames of the layout's items inside splitScreenRect. Frames are
// in the area's own unflipped coordinates (y grows up from the bottom edge, grid row 0 is
// at the top); the top row and the right column take up what the integer division leaves.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/foundation/NSGeometry.h"
#include "ui/meeting/video/KQVirtualSplitScreenModel.h"

class KQSplitScreenModel {
 public:
  // Builds a new layout from the string; when it is accepted it replaces the one in force
  // together with the type, else both stay.
  void setSplitScreenData(int32_t type, std::string_view splitData);
  // Items of the layout in force; 0 while there is none.
  uint64_t getSplitScreenCount() const;
  // The frame of item index; the zero rectangle without a layout or for an index past the
  // last item. An area too small for its borders gives frames of zero size inside it.
  NSRect getVideoItemRect(uint64_t index) const;

  int32_t splitType = -1;
  uint64_t border = 1;
  NSRect splitScreenRect{};
  std::shared_ptr<KQVirtualSplitScreenModel> virtualModel;
};
