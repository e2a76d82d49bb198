#pragma once
// The department tree (6528/6628), offline users (6503), removing a user (6506/6606) and
// the chair right (6511/6611), which on success becomes the local user's manager state.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/IMeetingUserControlAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingUserControl final : public RoomBoundAction<IMeetingUserControlAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  bool QueryDeptInfo() override;
  bool QueryOfflineUser() override;
  bool KickUser(uint32_t userId) override;
  bool RequestChairRights(int right, const std::wstring& password) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
