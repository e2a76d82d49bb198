#pragma once
// One session event as its owner receives it, and the per-server reader of received
// commands that fills it.
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/SessionMsg.h"

class TiXmlElement;

namespace meetingcore {

struct SessionData {
  uint32_t sessionId = 0;  // the event's 16-bit session id
  uint32_t commandId = 0;  // the received command's id; 0 for events without one
  std::shared_ptr<SessionMsg> message;
};

// Runs on the server processor's own pump thread only, one element at a time.
class ISessionEventProcess {
 public:
  virtual ~ISessionEventProcess() = default;
  // Sets the record's command id and message from the element; true when the record is
  // to reach the owner.
  virtual bool Process(TiXmlElement* cmd, SessionData* data) = 0;
};

}  // namespace meetingcore
