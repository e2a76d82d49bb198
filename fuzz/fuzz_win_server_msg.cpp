// Any body as the entrance, front or meeting server sends it: unpacked and parsed by
// the server message processor, then read by each server's event processor (the
// entrance configuration, the front logins and room list, the room login result, the
// department list, the room-state, rights and participant notices, the role table,
// which the meeting processor keeps across inputs as it keeps one across replies, the
// user-to-user command 6700 with every sub-message, chat, file offers, call-outs and
// group rooms).
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace {

meetingcore::ServerMsgProcessor& Processor() {
  static meetingcore::ServerMsgProcessor* processor = [] {
    auto* made = new meetingcore::ServerMsgProcessor(new meetingcore::MeetingServerEventProcess);
    made->InitReceiver();
    return made;
  }();
  return *processor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static meetingcore::EntranceServerEventProcess entrance;
  static meetingcore::FrontServerEventProcess front;
  meetingcore::ServerMsgProcessor& processor = Processor();
  TiXmlElement cmd("cmd");
  if (!processor.ProcessSessionData(data, uint32_t(size), &cmd)) return 0;
  meetingcore::SessionData record;
  record.sessionId = 1;
  processor.EventProcess()->Process(&cmd, &record);
  meetingcore::SessionData entranceRecord;
  entrance.Process(&cmd, &entranceRecord);
  meetingcore::SessionData frontRecord;
  front.Process(&cmd, &frontRecord);
  return 0;
}
