// 1,000 users entering a meeting (6602) as the Windows client's meeting room takes
// them: each command unpacked and read by the meeting server's processor, handed over
// as pump message 1003 and handled by the room on the pump's thread (stored in the user
// manager, announced to the observers, their active states told). Beside it, in the same
// run, the macOS core's room takes the same bodies through its own reader (ConfMsgParser
// into the meeting-room action, which stores and announces them).
//
// A command's text is capped at 65,535 bytes, so the 1,000 users take several commands,
// each filled up to the cap. Every round starts with empty user tables, so every user is
// new. Prints ms per user of both and the ratio (ours over the peer's: below 1 is faster).
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/MainLoopAppPump.h"
#include "bench/UserEnterBodies.h"
#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "platform/main_loop.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/MainNotifyRecorder.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 1000;
constexpr int kRounds = 20;

// Counts what the Windows room announces.
struct RoomCounter final : meetingcore::IMeetingStateNotify {
  size_t entered = 0;
  void OnUserEnter(const std::list<meetingcore::RoomUserInfo>& users) override { entered += users.size(); }
};

// The pump's handler of message 1003: the room takes each record.
struct RoomDelivery final : commonutil::IMsgHandler {
  meetingcore::MeetingRoom* room = nullptr;
  uint64_t seen = 0;
  bool HandleProcess(commonutil::Message* message) override {
    auto* record = reinterpret_cast<meetingcore::SessionData*>(uintptr_t(message->value2));
    room->OnMeetingServerMessage(*record);
    delete record;
    ++seen;
    commonutil::ReleaseMessage(message);
    return true;
  }
};

// Seconds per round of the Windows room, the fastest of kRounds.
double Ours(const std::vector<std::vector<uint8_t>>& bodies) {
  benchdata::MainLoopAppPump pump;
  commonutil::AppMsgPump& app = pump.app;
  double best = 1e9;
  {
    // The room and the processor go before the pump.
    meetingcore::MeetingDataContainer data;
    data.Init(&app, nullptr);
    meetingcore::MeetingRoom room(&data);
    room.InitMeeting();
    RoomCounter counter;
    room.AddNotify(&counter);
    RoomDelivery delivery;
    delivery.room = &room;
    app.MapHandler(1003, &delivery);
    meetingcore::ServerMsgProcessor processor(new meetingcore::MeetingServerEventProcess);
    processor.InitReceiver();
    platform::MainLoop& loop = platform::ProcessMainLoop();
    for (int round = 0; round < kRounds; ++round) {
      data.GetUserManager()->Clear();
      counter.entered = 0;
      const uint64_t target = delivery.seen + bodies.size();
      const auto start = Clock::now();
      for (const auto& body : bodies) {
        if (!benchdata::ReadAndPost(processor, app, body)) {
          std::fprintf(stderr, "a command did not pass\n");
          std::exit(1);
        }
      }
      loop.PumpUntil([&] { return delivery.seen == target; }, 10000);
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
      // The count includes the local user.
      if (counter.entered != size_t(kUsers) || data.GetUserManager()->GetUserCount() != kUsers + 1) {
        std::fprintf(stderr, "the Windows room lost users: %zu announced\n", counter.entered);
        std::exit(1);
      }
    }
  }
  return best;
}

// Counts what the macOS core's meeting window is told.
struct WindowCounter final : testsupport::RecordingMainNotify {
  WindowCounter() : testsupport::RecordingMainNotify([](const std::string&) {}) {}
  size_t entered = 0;
  void OnUserEnter(const RoomUserInfo*) override { ++entered; }
};

double Peer(const std::vector<std::vector<uint8_t>>& bodies) {
  testsupport::ConfDataContainerStandIn container;
  CConfMainAction room;
  WindowCounter window;
  room.SetNotify(&window);
  ConfMsgParser parser;
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    container.GetUserManager()->Clear();
    window.entered = 0;
    const auto start = Clock::now();
    for (const auto& body : bodies) parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &room);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    if (window.entered != size_t(kUsers)) {
      std::fprintf(stderr, "the macOS room lost users: %zu announced\n", window.entered);
      std::exit(1);
    }
  }
  room.SetNotify(nullptr);
  return best;
}

}  // namespace

int main() {
  const auto bodies = benchdata::UserEnterBodies(kUsers);
  const double ours = Ours(bodies);
  const double peer = Peer(bodies);
  std::printf("%d users in %zu commands of at most %zu bytes, best of %d rounds\n", kUsers, bodies.size(), benchdata::kMaxCommandText,
              kRounds);
  std::printf("windows room (pump thread): %.4f ms per user\n", ours * 1000.0 / kUsers);
  std::printf("macos core room:            %.4f ms per user\n", peer * 1000.0 / kUsers);
  std::printf("ratio (ours / peer): %.2f\n", ours / peer);
  return 0;
}
