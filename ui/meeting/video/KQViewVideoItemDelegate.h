#pragma once
// What a video tile reports of the mouse to its owner (the video area). Points are in
// window coordinates. Main thread only.
#include <memory>

#include "platform/foundation/NSGeometry.h"

class KQViewVideoItem;

class KQViewVideoItemDelegate {
 public:
  virtual ~KQViewVideoItemDelegate() = default;
  virtual void onMenuPopup(const std::shared_ptr<KQViewVideoItem>& item, NSPoint menuOrigin) = 0;
  virtual void onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) = 0;
  virtual void onVideoItemDragIng(NSPoint pt) = 0;
  virtual void onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) = 0;
  virtual void onDoubleClicked(const std::shared_ptr<KQViewVideoItem>& item) = 0;
};
