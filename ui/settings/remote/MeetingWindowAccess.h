#pragma once
// What the settings controllers take from the meeting window: its in-meeting action, its
// product type (2: the room has no video), the tile of the local user and its video area.
// By default the meeting window's while one exists (none is made for the asking); tests
// give their own. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

class IVideoAreaPanel;
class KQViewVideoItem;
class MeetingRoomStateAdaptor;

struct MeetingWindowAccess {
  std::function<std::shared_ptr<MeetingRoomStateAdaptor>()> actionAdaptor;
  std::function<int32_t()> productType;
  std::function<std::shared_ptr<KQViewVideoItem>()> localVideoItem;
  std::function<std::shared_ptr<IVideoAreaPanel>()> videoArea;

  // The meeting window's.
  static MeetingWindowAccess OfMeetingWindow();
};
