#include "ui/bridges/adaptors/MeetingTunnelAdaptor.h"

#include "clientcommon/onlinemanager/IMeetingTunnel.h"

std::shared_ptr<MeetingTunnelAdaptor> MeetingTunnelAdaptor::initWithMeetingTunnel(
    onlinemanager::IMeetingTunnel* tunnel) {
  return std::make_shared<MeetingTunnelAdaptor>(tunnel);
}

void MeetingTunnelAdaptor::leaveMeeting() {
  if (meetingTunnel) meetingTunnel->LeaveMeeting();
}
