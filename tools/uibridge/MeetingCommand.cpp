/*
 * Joins a room with fake devices and then carries out request lines from the input until the
 * meeting ends. MeetingCommand checks the options and passes InMeeting to JoinRoom, which starts
 * the container, waits for the join and calls it only on success. InMeeting alternates between
 * pumping the main loop and handing waiting lines to Request, all on one thread. Leaving runs the
 * other way round: room adaptor first, then the startup callback, then the container, with the
 * loop run until idle between the steps so that queued work finds its objects alive.
 */
#include "tools/uibridge/MeetingCommand.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/FakeComponents.h"
#include "tools/common/PrintLine.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/StateCallbackRecorders.h"
#include "tools/corecli/InputLines.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/support/KQNotificationNames.h"

using tools::PrintLine;

namespace {

constexpr ModuleFillEntry kMeetingModules[] = {
    &webrequest::WebRequestFillModuleTable,   &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,      &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,      &vnchost::VncMPFillModuleTable,
};

// The handler does nothing but set this flag, since little else is allowed inside a signal
// handler. The meeting loop looks at it once a round, about every 50 ms.
volatile std::sig_atomic_t g_meetingStop = 0;

void MeetingStop(int) { g_meetingStop = 1; }


// A completion that prints the answer: granted, then the reply's four numbers.
OperateRightsDataObj::Callback PrintRights(const char* request) {
  // The request name is kept as a bare pointer and the answer may come later, so callers must pass
  // text that outlives the request, such as a literal.
  return [request](bool granted, const std::shared_ptr<OperateRightsDataObj>& reply) {
    if (!reply) return PrintLine("%s answered %s without a reply", request, granted ? "YES" : "NO");
    PrintLine("%s answered %s operate %d rights %d user %d index %d", request, granted ? "YES" : "NO", reply->operate,
          reply->rights, reply->user, reply->rights_index);
  };
}

// One request line through the adaptor; false for "leave".
bool Request(const std::string& line, MeetingRoomStateAdaptor& room, uint32_t self) {
  // Each branch tests the verb and reads its operands in one condition. A known verb with too few
  // numbers therefore matches nothing: "mute 7" is printed as an unknown request. Words beyond the
  // operands are ignored, and a blank line does nothing.
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  uint64_t user = 0;
  int value = 0, other = 0, index = 0;
  if (verb == "leave") return false;
  if (verb == "lock" && words >> value) {
    room.RoomLock(uint8_t(value));
  } else if (verb == "chat" && words >> user) {
    std::string text;
    // Takes the rest of the line after skipping blanks, so "chat 5 hello all" sends "hello all" to
    // user 5. With nothing after the number the text is empty.
    std::getline(words >> std::ws, text);
    auto chat = std::make_shared<ChatMsgInfoObj>();
    chat->src_user_id = self;
    chat->dst_user_id = int64_t(user);
    chat->msg->setString(text);
    room.ChatMsg(chat.get());
  } else if (verb == "mute" && words >> user >> value) {
    room.UserAudioOutMute(user, uint8_t(value));
  } else if (verb == "data" && words >> user >> value) {
    room.UserDataState(user, uint8_t(value));
  } else if (verb == "kick" && words >> user) {
    room.KickUser(self, user);
  } else if (verb == "audio" && words >> value) {
    room.UserAudioState(self, 0, uint8_t(value));
  } else if (verb == "share" && words >> user >> value >> other) {
    room.UserMediaShare(user, uint8_t(value), uint8_t(other));
  } else if (verb == "rights" && words >> value >> other >> index) {
    // Returning from here does not mean the request was answered; the completion prints the answer
    // when it comes.
    RolePermissionManager::shared().requestOperateRights(value, other, int32_t(self), index, PrintRights("rights"));
  } else if (verb == "share-layout" && words >> other) {
    RolePermissionManager::shared().sharedWithLayoutRights(1, other, int32_t(self), 0, PrintRights("share-layout"));
  } else if (verb == "net") {
    PrintLine("net %lld", room.checkNetState());
  } else if (!verb.empty()) {
    PrintLine("unknown request: %s", line.c_str());
  }
  return true;
}

// The tool's config.xml, written whole under another name first: tools started side by
// side share the folder.
bool WriteConfig(const std::string& path) {
  // The process id makes the name differ between tools running at the same time, as in
  // "config.xml.4242", so they do not write into each other's file.
  const std::string staging = path + "." + std::to_string(getpid());
  {
    std::ofstream config(staging, std::ios::binary | std::ios::trunc);
    config << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>uibridge</ProductID></root>\n";
    // The flush brings a write error to light before the rename, and a failed open shows here too.
    // The block closes the file before it is renamed.
    if (!config.flush()) return false;
  }
  // The rename replaces the old file in one step within the folder, so a reader finds either the
  // old or the new text, never half of one.
  return std::rename(staging.c_str(), path.c_str()) == 0;
}

// The meeting through the adaptor: 0 when it was left, 1 when the room went away.
int InMeeting(IConfDataContainer& container) {
  bool gone = false;
  auto window = std::make_shared<testsupport::FakeMeetingWindow>([&gone](const std::string& message) {
    PrintLine("%s", message.c_str());
    // rfind with position 0 tests for a prefix. These three messages end the meeting from the
    // room's side and lead to result 1; the others are just printed.
    if (message.rfind("OnCloseRoom ", 0) == 0 || message.rfind("OnUserKicked ", 0) == 0 ||
        message.rfind("OnSessionClosed ", 0) == 0)
      gone = true;
  });
  window->participantFields = true;
  auto room = initWithUICallback<MeetingRoomStateAdaptor>(window);
  window->adaptor = room;
  RolePermissionManager::shared().reset();
  room->startMeetingRoom();
  PrintLine("in the meeting as user %u", container.GetLocalUserID());
  // From here both signals only end the loop below, so the meeting is left by the same steps as
  // after a "leave" line.
  std::signal(SIGTERM, MeetingStop);
  std::signal(SIGINT, MeetingStop);
  InputLines input;
  platform::MainLoop& loop = platform::ProcessMainLoop();
  bool leaving = false;
  while (!g_meetingStop && !gone && !leaving) {
    loop.PumpFor(50);
    std::string line;
    bool ended = false;
    // Requests name the local user by the room's id (the one the room names holders by),
    // which need not be the front server's.
    IUserManager* users = container.GetUserManager();
    // Looked up again in every round, and taken from the container when there is no user manager.
    // All waiting lines are then handled in this round, but none that follow a "leave".
    const uint32_t self = users ? users->GetLocalUserID() : container.GetLocalUserID();
    while (!leaving && input.Take(&line, &ended)) leaving = !Request(line, *room, self);
    // The end of the input counts as leaving, after the lines already taken were carried out.
    // Piping in the single line "lock 1" thus locks the room and leaves.
    if (ended) leaving = true;
  }
  room->exitMeetingRoom();
  // As the meeting window does when it leaves: waiting rights requests are answered NO.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  // Gives late messages and the answers to waiting requests a chance to be printed before the
  // window and this function drop the adaptor.
  loop.RunUntilIdle();
  window->adaptor.reset();
  room.reset();
  PrintLine("left the meeting");
  return gone ? 1 : 0;
}

}  // namespace

// Fills the map from name and value pairs; when a name is repeated the last value wins. The room
// has to start with a number above 0: "12" passes, "0" and "abc" do not. Looking up a missing name
// adds it with an empty value, which the checks then refuse.
bool ReadRoomOptions(int argc, char** argv, std::map<std::string, std::string>* options) {
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return false;
    (*options)[argv[i] + 2] = argv[i + 1];
  }
  return argc % 2 == 0 && !(*options)["link"].empty() && !(*options)["user"].empty() &&
         std::atoi((*options)["room"].c_str()) > 0;
}

int MeetingCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (!ReadRoomOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: uibridge meeting --link L --room R --user U\n");
    return 2;
  }
  return JoinRoom(options, kMeetingModules, [](testsupport::FakeComponents&) {},
                  [](CConfDataContainer& container) { return InMeeting(container); });
}

int JoinRoom(const std::map<std::string, std::string>& given, std::span<const ModuleFillEntry> modules,
             const std::function<void(testsupport::FakeComponents& kit)>& prepareKit,
             const std::function<int(CConfDataContainer& container)>& inRoom) {
  // Copied because looking up with [] may insert, which the const map does not allow.
  std::map<std::string, std::string> options = given;
  const int roomId = std::atoi(options["room"].c_str());
  FrameSetStartupModules(modules);
  testsupport::FakeComponents kit;  // registered before the framework starts
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0", L"Camera 1"};
  // Runs after the default devices are set and before the container starts, so a caller can
  // replace or add to them.
  prepareKit(kit);
  const std::string folder = platform::DataDir() + "uibridge-room/";
  platform::EnsureDir(folder);
  const std::string configPath = folder + "config.xml";
  if (!WriteConfig(configPath)) {
    PrintLine("FAIL config.xml");
    return 1;
  }
  // Stays 1 unless the join succeeds; then the result of inRoom takes its place.
  int result = 1;
  {
    // Declared inside the block and after the kit, so the container is destroyed while the fake
    // components still exist.
    CConfDataContainer container;
    // Init is tried only when the configuration was read; after either failure the container is
    // still released.
    if (!container.InitConfig(configPath.c_str(), folder.c_str()) || !container.Init("", folder.c_str())) {
      PrintLine("FAIL container start-up");
      container.Release();
      return 1;
    }
    LoginParam login;
    login.strLoginAddrLink = options["link"];
    login.strLastUserName = login.strLastNickName = options["user"];
    // Login and room details have to be in the container before StartupMeetingRoom. The room takes
    // its application id from the client configuration just loaded.
    container.SetLoginInfoToCache(login);
    ClientConfig config;
    container.GetClientConfig(&config);
    RoomInfo current;
    current.dwRoomID = uint32_t(roomId);
    current.wRoomAppID = config.wRoomAppID;
    container.SetRoomInfo(current);

    testsupport::CallRecord joinRecord;
    testsupport::RecordingStartupCallback joining(joinRecord);
    auto* startup =
        static_cast<StartupRoomConfState*>(container.GetConfStateController()->GetConfState(CONF_STATE_STARTUP_ROOM));
    startup->SetUICallback(&joining);
    startup->StartupMeetingRoom();
    platform::MainLoop& loop = platform::ProcessMainLoop();
    // The predicate is called again and again; this index makes it print each recorded call once,
    // in order.
    size_t printed = 0;
    bool ended = false;
    loop.PumpUntil(
        [&] {
          for (; printed < joinRecord.Calls().size(); ++printed) {
            const std::string& call = joinRecord.Calls()[printed];
            PrintLine("%s", call.c_str());
            // A result, a session event or a password request ends the wait, whatever its outcome.
            // Only a recorded result of 0 counts as joined below, so a password request or 15
            // seconds without an ending call leads to "FAIL join".
            if (call.rfind("Startup.OnActionResult(", 0) == 0 || call.rfind("Startup.OnSession", 0) == 0 ||
                call.rfind("Startup.InputRoomPassword(", 0) == 0)
              ended = true;
          }
          return ended;
        },
        15000);
    if (!joinRecord.Has("Startup.OnActionResult(0)")) {
      PrintLine("FAIL join");
      startup->ExitStartupMeetingRoom();
      loop.RunUntilIdle();
    } else {
      startup->StartupSuccess();
      // The work started by StartupSuccess is finished before inRoom builds on it.
      loop.RunUntilIdle();
      result = inRoom(container);
    }
    // The callback and its record are declared after the container and so are destroyed before it.
    // Detaching them first keeps the startup state from calling an object that is gone.
    startup->SetUICallback(nullptr);
    container.Release();
    // Still inside the block, so work queued by the release runs before the container is
    // destroyed.
    loop.RunUntilIdle();
    PrintLine("released");
  }
  return result;
}
