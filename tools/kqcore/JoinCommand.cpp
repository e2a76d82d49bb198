#include "tools/kqcore/JoinCommand.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "base/folders.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "tools/common/PasswordFile.h"
#include "tools/kqcore/RoomAudio.h"
#include "tools/kqcore/RoomCamera.h"
#include "tools/kqcore/RoomCommand.h"
#include "tools/kqcore/RoomMessagePrint.h"
#include "windows/client/standins/StandinModule.h"

namespace {

constexpr uint32_t kJoinWaitMs = 20000;
constexpr int kRoomMessageEvent = 4100;

// Set by SIGINT or SIGTERM: the user leaves the room before --cancel-after ran out.
std::atomic<bool> g_joinLeave{false};
void JoinLeave(int) { g_joinLeave = true; }

// What the room receives while the user stays in it, read by the meeting session's
// readers: the participants entering and leaving, the room's state.
void PrintRoomEvent(int event, const meetingcore::SessionData& data) {
  if (event != kRoomMessageEvent) {
    std::printf("room event %d\n", event);
  } else {
    std::printf("room message %u\n", unsigned(data.commandId));
    if (data.message) PrintRoomMessage(uint16_t(data.commandId), *data.message);
  }
  std::fflush(stdout);
}

std::string JoinNarrow(const std::wstring& text) {
  std::string out;
  meetingcore::WStringToUtf8(text, &out);
  return out;
}

std::wstring JoinWide(const std::string& text) {
  std::wstring out;
  meetingcore::Utf8ToWString(text, &out);
  return out;
}

class JoinListener final : public meetingcore::IStartupMeetingNotify {
 public:
  explicit JoinListener(meetingcore::IStartupMeetingAction* action, bool autoRoad)
      : m_action(action), m_auto(autoRoad) {}
  void OnUserLogin(int32_t result) override {
    std::printf("OnUserLogin %d\n", int(result));
    if (result != 0) return End();
    if (m_room != 0) Check(m_action->WillStartup(m_room, L"", m_auto, ""));
    else Check(m_action->QueryRoomList());
  }
  void OnLoginRoom(int32_t result, const meetingcore::RoomInfo& room) override {
    std::printf("OnLoginRoom %d %u\n", int(result), unsigned(room.dwRoomID));
    if (result != 0) return End();
    Check(m_action->Startup(L""));
  }
  void OnStartupProgress(int32_t stage) override { std::printf("OnStartupProgress %d\n", int(stage)); }
  void OnLoginMeetingRoom(int32_t result) override {
    std::printf("OnLoginMeetingRoom %d\n", int(result));
    End();
  }
  void OnStartupComplete(int32_t failed) override {
    std::printf("OnStartupComplete %d\n", int(failed));
    if (m_cpuStart != std::clock_t(-1)) std::printf("join cpu %ld us\n", CpuMicroseconds(std::clock() - m_cpuStart));
    completed = true;
    End();
  }
  void OnSessionError(int32_t server, int32_t reason) override {
    std::printf("OnSessionError %d %d\n", int(server), int(reason));
    End();
  }
  void OnQueryRoomList(int32_t result, const std::list<meetingcore::RoomInfo>& rooms, bool top) override {
    std::printf("OnQueryRoomList %d %zu %d\n", int(result), rooms.size(), int(top));
    for (const meetingcore::RoomInfo& room : rooms)
      std::printf("room %u %s\n", unsigned(room.dwRoomID), JoinNarrow(room.strRoomName).c_str());
    if (result != 0 || rooms.empty()) return End();
    m_room = rooms.front().dwRoomID;
    Check(m_action->WillStartup(m_room, L"", m_auto, rooms.front().strRoomNodeID));
  }
  void SetRoom(uint32_t room) { m_room = room; }
  // From now on until OnStartupComplete the process's CPU time is counted.
  void StartCpuClock() { m_cpuStart = std::clock(); }
  bool ended = false;
  bool completed = false;

 private:
  void End() { ended = true; }
  void Check(int32_t result) {
    if (result == meetingcore::LPE_NONE) return;
    std::printf("refused %d\n", int(result));
    End();
  }
  static long CpuMicroseconds(std::clock_t ticks) { return long(double(ticks) * 1e6 / CLOCKS_PER_SEC); }
  meetingcore::IStartupMeetingAction* m_action;
  bool m_auto;
  uint32_t m_room = 0;
  std::clock_t m_cpuStart = std::clock_t(-1);
};

int JoinFail(const char* what) {
  std::fprintf(stderr, "kqcore join: %s\n", what);
  meetingcore::KQApplication::DestroyInstance();
  return 1;
}

}  // namespace

bool ParseJoinOptions(int argc, char** argv, JoinOptions* options) {
  for (int i = 2; i < argc; ++i) {
    const char* name = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(name, "--auto") == 0) {
      options->autoRoad = true;
      continue;
    }
    if (std::strcmp(name, "--cpu") == 0) {
      options->cpu = true;
      continue;
    }
    if (std::strcmp(name, "--media") == 0 && options->roomOps) {
      options->media = true;
      continue;
    }
    if (std::strcmp(name, "--window") == 0 && options->roomOps) {
      options->window = true;
      continue;
    }
    if (!value) return false;
    ++i;
    if (std::strcmp(name, "--config") == 0) options->config = value;
    else if (std::strcmp(name, "--doc") == 0) options->doc = value;
    else if (std::strcmp(name, "--front") == 0) options->front = value;
    else if (std::strcmp(name, "--user") == 0) options->user = value;
    else if (std::strcmp(name, "--password-file") == 0) options->passwordFile = value;
    else if (std::strcmp(name, "--room") == 0) options->room = unsigned(std::strtoul(value, nullptr, 10));
    else if (std::strcmp(name, "--speaker") == 0 && options->roomOps) options->speakerFile = value;
    else if (std::strcmp(name, "--camera") == 0 && options->roomOps) options->camera = value;
    else if (std::strcmp(name, "--mic") == 0 && options->roomOps) options->microphoneFile = value;
    else if (std::strcmp(name, "--cancel-after") == 0) options->cancelAfterMs = std::atoi(value);
    else if (std::strcmp(name, "--kelpdesk") == 0 && options->roomOps) options->kelpdesk = value;
    else if (std::strcmp(name, "--live-url") == 0 && options->roomOps) options->share.liveUrl = value;
    else if (std::strcmp(name, "--canvas") == 0 && options->roomOps) options->share.canvas = value;
    else if (std::strcmp(name, "--live-share") == 0 && options->roomOps) options->share.liveShare = std::atoi(value);
    else if (std::strcmp(name, "--record-mode") == 0 && options->roomOps) options->share.recordMode = std::atoi(value);
    else if (std::strcmp(name, "--record-folder") == 0 && options->roomOps) options->share.recordFolder = value;
    else if (std::strcmp(name, "--feature") == 0 && options->roomOps) options->share.features.push_back(value);
    else return false;
  }
  const bool byUser = options->user && options->passwordFile;
  const bool byRoom = options->room != 0;
  return options->config && options->doc && options->front && (byUser != byRoom) &&
         (byUser || (!options->user && !options->passwordFile));
}

int RunJoin(const JoinOptions& options) {
  std::string password;
  if (options.passwordFile) {
    if (!tools::ReadPasswordFile(options.passwordFile, &password)) {
      std::fprintf(stderr, "kqcore join: %s: cannot read the password\n", options.passwordFile);
      return 1;
    }
  }
  const ModuleFillEntry web[] = {&webrequest::WebRequestFillModuleTable};
  FrameAddStartupModules(web);
  // The room's local recordings (modes 3 and 4) write through the real "ScreenRecorder".
  const ModuleFillEntry record[] = {&wrecordfile::RecordFillModuleTable};
  if (options.roomOps) FrameAddStartupModules(record);
  // The room's desktop share and files make the screen-share and file engines.
  const ModuleFillEntry shares[] = {&vnchost::VncMPFillModuleTable, &filetransfer::FileMPFillModuleTable,
                                    &filemanager::FileManagerFillModuleTable};
  if (options.roomOps) FrameAddStartupModules(shares);
  // --media: the online manager's tunnels, the devices and the media processor.
  const ModuleFillEntry media[] = {&onlinemanager::OnlineManagerFillModuleTable, &av_device::AVDeviceFillModuleTable,
                                   &wmultiavmp::MultiAVFillModuleTable};
  if (options.media) FrameAddStartupModules(media);
  // Made before the devices: they find the engine and the virtual device when they start.
  std::unique_ptr<kqcore::RoomAudio> audio;
  if (options.media) {
    audio = std::make_unique<kqcore::RoomAudio>(options.speakerFile ? options.speakerFile : "",
                                                options.microphoneFile ? options.microphoneFile : "");
    if (!audio->Ready()) return 2;
  }
  std::unique_ptr<kqcore::RoomCamera> camera;
  if (options.media && options.camera) {
    std::string pattern;
    int width = 0, height = 0;
    if (!kqcore::RoomCamera::Parse(options.camera, &pattern, &width, &height)) return 2;
    camera = std::make_unique<kqcore::RoomCamera>(pattern, width, height);
  }
  if (options.kelpdesk) {
    // The stream manager starts the assistant by its name from a folder.
    const std::string path = options.kelpdesk;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.compare(slash + 1, std::string::npos, "Kelpdesk") != 0) {
      std::fprintf(stderr, "kqcore room: --kelpdesk must name a program called Kelpdesk, with its folder\n");
      return 2;
    }
    meetingcore::StreamMsgProcessor::SetDefaultProgramFolder(path.substr(0, slash + 1));
  }
  standins::RegisterStandinModules();
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  const std::wstring doc = JoinWide(options.doc);
  const std::wstring program = WBASELIB::GetModuleFolder();
  if (!WBASELIB::CreateDirectoryRecursive(options.doc)) return JoinFail("the data folder cannot be made");
  if (!app->PreInit(JoinWide(options.config), program, doc, doc, program, doc, nullptr))
    return JoinFail("the product configuration cannot be read, or the framework does not start");
  if (!app->Init()) return JoinFail("the services do not start");
  // The room's AV share component (its recording) works on the application's devices.
  if (options.roomOps && !app->Component().InitDeviceFeature())
    std::fprintf(stderr, "kqcore room: some device components were not made\n");
  // The devices start (the audio device among them): the meeting's sound plays through it.
  if (options.media && !app->Component().EnableDevice(meetingcore::AppDeviceInfo{}))
    std::fprintf(stderr, "kqcore room: the devices did not start\n");

  meetingcore::IMeetingApplication* meeting = nullptr;
  if (!app->CreateMeeting(options.room != 0 ? int(options.room) : 1, nullptr, &meeting))
    return JoinFail("no meeting application");
  // The room's share components (its AV share component among them), as the shell makes
  // them with the meeting.
  if (options.roomOps && !dynamic_cast<meetingcore::MeetingApplication*>(meeting)->InitComponents())
    std::fprintf(stderr, "kqcore room: the meeting's share components were not made\n");
  meetingcore::IStartupMeetingAction* action = meeting->GetStartupAction();
  JoinListener listener(action, options.autoRoad);
  listener.SetRoom(options.room);
  action->AddStartupMeetingNotify(&listener);
  action->SetStartupServerInfo(JoinWide(options.front));
  int32_t result = meetingcore::LPE_NONE;
  if (options.cpu) listener.StartCpuClock();
  if (options.user) {
    result = action->ConnectServer(JoinWide(options.user), JoinWide(password));
  } else {
    meetingcore::LoginParam login;
    login.room_id = options.room;
    result = action->ConnectServer(login, options.autoRoad);
  }
  std::printf("ConnectServer %d\n", int(result));
  std::fflush(stdout);
  if (result == meetingcore::LPE_NONE &&
      !platform::ProcessMainLoop().PumpUntil([&] { return listener.ended; }, kJoinWaitMs))
    std::printf("no end in time\n");
  int roomResult = 0;
  if (listener.completed && options.roomOps) {
    auto* application = dynamic_cast<meetingcore::MeetingApplication*>(meeting);
    onlinemanager::IOnlineManager* online = options.media ? application->GetOnlineManager() : nullptr;
    if (options.media && !online) std::printf("media: no online manager\n");
    roomResult = RunRoomSession(application->Room(), online, options.window, options.share,
                                RoomDevices{audio.get(), camera.get()});
  } else if (listener.completed) {
    auto* room = dynamic_cast<meetingcore::MeetingApplication*>(meeting)->Room();
    room->SetEventWatch(&PrintRoomEvent);
    std::signal(SIGINT, JoinLeave);
    std::signal(SIGTERM, JoinLeave);
    const bool made = room->InitMeeting();
    room->StartMeeting();
    room->StartMeetingCompleted();
    std::printf("StartMeeting %d\n", int(made));
    std::fflush(stdout);
    // In slices: the signal may reach another thread than the one that waits.
    if (options.cancelAfterMs > 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.cancelAfterMs);
      while (!g_joinLeave && std::chrono::steady_clock::now() < end)
        platform::ProcessMainLoop().PumpUntil([] { return g_joinLeave.load(); }, 100);
    }
    room->SetEventWatch(nullptr);
  }
  action->Cancel();
  std::printf("Cancel\n");
  // The logouts leave before the sessions go.
  platform::ProcessMainLoop().PumpUntil([] { return false; }, 200);
  action->RemoveStartupMeetingNorify(&listener);
  app->DestoryMeetingApplication(meeting);
  app->UnInit();
  std::fflush(stdout);
  const bool completed = listener.completed;
  meetingcore::KQApplication::DestroyInstance();
  return completed ? roomResult : 1;
}
