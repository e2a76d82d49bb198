#pragma once
// The action of state 9: back from a group room to the main room, whose session the
// container kept and restored (ReadySwitchMainRoom). Merges the main room's capability
// record again, puts the local participant back into the room's table and lets the
// container move the media processor back; reports 0 at once without a media
// processor, else when its login answers (4098 when that failed). Opens no session.
//
// Threads: main thread only.
#include "clientcommon/meetingcore/CStartupRoomAction.h"

class CSwitchMainRoomAction final : public CStartupRoomAction, public ISwitchRoomAction {
 public:
  ~CSwitchMainRoomAction() override = default;

  void OnAVMPLoginResult(uint32_t result) override;

  bool Cancel() override { return CStartupRoomAction::Cancel(); }
  bool Done() override { return CStartupRoomAction::Done(); }
  bool Excute() override;

  void SetNotify(IStartupRoomNotify* notify) override { CStartupRoomAction::SetNotify(notify); }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override {
    CStartupRoomAction::SetSessionEventProcessor(processor);
  }
};
