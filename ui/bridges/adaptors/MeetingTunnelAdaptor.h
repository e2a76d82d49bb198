#pragma once
// The online connection's meeting tunnel for the user interface: leaving the meeting
// over it. The tunnel belongs to the online service and outlives the adaptor. Main
// thread only.
#include <memory>

#include "platform/foundation/NSObject.h"

namespace onlinemanager {
class IMeetingTunnel;
}  // namespace onlinemanager

class MeetingTunnelAdaptor final : public NSObject {
 public:
  static std::shared_ptr<MeetingTunnelAdaptor> initWithMeetingTunnel(onlinemanager::IMeetingTunnel* tunnel);
  explicit MeetingTunnelAdaptor(onlinemanager::IMeetingTunnel* tunnel) : meetingTunnel(tunnel) {}

  onlinemanager::IMeetingTunnel* const meetingTunnel;

  // Nothing without a tunnel.
  void leaveMeeting();
};
