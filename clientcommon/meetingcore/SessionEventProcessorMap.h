#pragma once
// One session-event processor per conference state type, made on first request. The
// main room, the group room and both switching states (types 6 to 9) share type 6's.
//
// Threads: main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "clientcommon/meetingcore/SessionEventProcessor.h"

class SessionEventProcessorMap {
 public:
  static constexpr int32_t kEntranceConfigType = 11;

  SessionEventProcessor* GetSessionEventProcessor(int32_t stateType);

 private:
  std::map<int32_t, std::unique_ptr<SessionEventProcessor>> m_processors;
};
