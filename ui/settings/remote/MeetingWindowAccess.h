#pragma once
// What the settings controllers take from the meeting window: its in-meeting action, its
// product type (2: the room has no video) and the tile of the local user. By default the
// meeting window's (KQWndMainFrameCtrl::instance); tests give their own. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

class KQViewVideoItem;
class MeetingRoomStateAdaptor;

struct MeetingWindowAccess {
  std::function<std::shared_ptr<MeetingRoomStateAdaptor>()> actionAdaptor;
  std::function<int32_t()> productType;
  std::function<std::shared_ptr<KQViewVideoItem>()> localVideoItem;

  // The meeting window's, made on first use.
  static MeetingWindowAccess OfMeetingWindow();
};
