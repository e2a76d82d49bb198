// Any body as the entrance, front or meeting server sends it: unpacked and parsed by
// the server message processor, then read by each server's event processor (the
// entrance configuration, the front logins and room list, the room login result, the
// department list, the room-state, rights and participant notices, the role table,
// which the meeting processor keeps across inputs as it keeps one across replies, the
// user-to-user command 6700 with every sub-message, chat, file offers, call-outs and
// group rooms, layouts, video pollings and received videos). The room layout reader
// holds its thread 200 ms for some layouts, on the process clock: a thread of the
// target keeps moving that clock, so such an input costs a few milliseconds.
#include <tinyxml.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/clock.h"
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

// Started once, never joined: it runs until the process ends.
void MoveTheClock() {
  static const bool started = [] {
    std::thread([] {
      while (true) {
        platform::AdvanceClockForTest(1000 * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }).detach();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MoveTheClock();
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
