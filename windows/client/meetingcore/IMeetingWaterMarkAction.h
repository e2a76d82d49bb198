#pragma once
// The watermark: who can show one (user-to-user 6748/6749) and the room's setting (room
// data 6519, told back as 6619) (GetAction 6). Each operation answers whether its
// command went out. Called and notified on the application pump's thread.
#include <cstdint>

#include "windows/client/meetingcore/MeetingActions.h"

namespace meetingcore {

class IMeetingWaterMarkNotify : public INotify {
 public:
  virtual void OnQueryWaterMarkAbility(uint32_t /*srcUserId*/) {}
  virtual void OnWaterMarkAbilityAck(uint32_t /*srcUserId*/) {}
  virtual void OnWaterMarkState(int /*state*/, int /*timer*/) {}
};

class IMeetingWaterMarkAction : public IObservedAction<IMeetingWaterMarkNotify> {
 public:
  virtual bool QueryWaterMarkAbility(uint32_t srcUserId) = 0;
  virtual bool WaterMarkAbilityAck(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual bool SetWaterMark(uint32_t state, uint32_t timer) = 0;
};

}  // namespace meetingcore
