#include "clientcommon/meetingcore/SessionEventProcessorMap.h"

SessionEventProcessor* SessionEventProcessorMap::GetSessionEventProcessor(int32_t stateType) {
  if (stateType >= 7 && stateType <= 9) stateType = 6;
  std::unique_ptr<SessionEventProcessor>& slot = m_processors[stateType];
  if (!slot) slot = std::make_unique<SessionEventProcessor>();
  return slot.get();
}
