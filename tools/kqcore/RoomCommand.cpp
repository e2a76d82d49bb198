/*
 * Drives one meeting room from text lines on standard input and prints what happens as lines on
 * standard output. RunRoomSession registers the printer, writes the settings, builds the command
 * groups and starts the meeting, then alternates between draining InputLines and pumping the main
 * loop. RunLine handles the room's own operations itself and offers the rest to the groups in turn
 * until one claims the line. A reader thread only queues text; the operations run on the thread
 * that called RunRoomSession. The share record in RunShare and the input queue are static and so
 * outlive a single call.
 */
#include "tools/kqcore/RoomCommand.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/main_loop.h"
#include "tools/kqcore/RoomAVCommands.h"
#include "tools/kqcore/RoomControlCommands.h"
#include "tools/kqcore/RoomGroupCommands.h"
#include "tools/kqcore/RoomMediaLogin.h"
#include "tools/kqcore/RoomShareCommands.h"
#include "tools/kqcore/RoomVideoViews.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace {

// Lines as the room's observers are called, flushed at once: a driving program reads them.
class RoomPrinter final : public meetingcore::IMeetingStateNotify {
 public:
  void OnMeetingStarted(int started) override { Print("OnMeetingStarted %d", started); }
  void OnRoomInfoState(uint32_t user, uint32_t flags, const meetingcore::RoomInfo& room) override {
    Print("OnRoomInfoState %u 0x%x Lock %d", user, flags, int(room.bLock));
  }
  void OnRoomLayout(const meetingcore::MeetingLayoutInfo& layout) override {
    // The mode printed is that of the first screen in the map, or 0 when the layout has no
    // screens.
    const int mode = layout.mapScreen.empty() ? 0 : layout.mapScreen.begin()->second.nLayoutMode;
    Print("OnRoomLayout %d screens %zu", mode, layout.mapScreen.size());
  }
  void OnUserEnter(const std::list<meetingcore::RoomUserInfo>& users) override {
    // Each id brings its own leading blank, so users 7 and 9 print "OnUserEnter 7 9" and an empty
    // list prints the bare name.
    std::string ids;
    for (const auto& user : users) ids += " " + std::to_string(user.dwUserID);
    Print("OnUserEnter%s", ids.c_str());
  }
  void OnUserLeave(uint32_t user) override { Print("OnUserLeave %u", user); }
  void OnUserState(uint32_t flags, const meetingcore::RoomUserInfo& user) override {
    Print("OnUserState 0x%x %u data %d", flags, user.dwUserID, int(user.bDataState));
  }
  void OnApplyAudioRight(uint32_t value, const meetingcore::ApplyAVRightInfo& info) override {
    Print("OnApplyAudioRight %u %u", value, info.dwSrcUserID);
  }
  void OnApplyVideoRight(uint32_t value, const meetingcore::ApplyAVRightInfo& info) override {
    Print("OnApplyVideoRight %u %u", value, info.dwSrcUserID);
  }
  void OnUserVideoState(uint32_t flags, const meetingcore::RoomUserInfo& user, int channel) override {
    Print("OnUserVideoState 0x%x %u %d", flags, user.dwUserID, channel);
  }
  void OnOperateRights(int result, const meetingcore::OperateRightsData& d) override {
    Print("OnOperateRights %d %d %d %u %d", result, d.nOperation, d.nRightType, d.dwOccupiedUserID, d.nRightIndex);
  }
  void OnMultiSharer(int result, bool enable, bool force, uint32_t user) override {
    Print("OnMultiSharer %d %d %d %u", result, int(enable), int(force), user);
  }
  void OnServerRecordError(uint32_t error) override { Print("OnServerRecordError %u", error); }
  void OnCloseRoom() override { Print("OnCloseRoom"); }
  void OnMeetingSessionClosed() override { Print("OnMeetingSessionClosed"); }
  void OnGetWndStateReq(uint32_t user) override { Print("OnGetWndStateReq %u", user); }
  void OnTellRoomLayout(const meetingcore::MeetingLayoutInfo& layout) override {
    Print("OnTellRoomLayout screens %zu", layout.mapScreen.size());
  }
  void OnExtensionScreenState(bool on) override { Print("OnExtensionScreenState %d", int(on)); }
  void OnFollowLayoutState(bool on) override { Print("OnFollowLayoutState %d", int(on)); }
  void OnGetVideoPollingReq(uint32_t user) override { Print("OnGetVideoPollingReq %u", user); }
  void OnGetRecvVideoListReq(uint32_t user) override { Print("OnGetRecvVideoListReq %u", user); }
  void OnRecvVideoList(const std::list<meetingcore::RecvVideo>& videos) override {
    Print("OnRecvVideoList %zu", videos.size());
  }

 private:
  // The arguments go to printf as they are, so callers convert first: flags and enums to int,
  // strings to c_str(), whose text must live until the call returns.
  template <class... Args>
  static void Print(const char* format, Args... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
  }
};

// Standard input, read on a thread of its own so that the main loop keeps running.
class InputLines {
 public:
  // The thread is detached because it may sit in getline for as long as the input stays open, and
  // nothing could wake it for a join. The object must therefore never be destroyed while the
  // thread can still run.
  InputLines() : m_reader([this] { Read(); }) { m_reader.detach(); }
  // False once input ended and every line was taken.
  bool Next(std::string* line, bool* ended) {
    // Returning false has two meanings that only *ended tells apart: nothing has arrived yet, or
    // nothing will come any more. Taking the last line still reports *ended as it was before the
    // line was taken, which is false; the call after it reports true.
    std::lock_guard<std::mutex> hold(m_lock);
    *ended = m_ended && m_lines.empty();
    if (m_lines.empty()) return false;
    *line = std::move(m_lines.front());
    m_lines.pop_front();
    return true;
  }

 private:
  void Read() {
    std::string line;
    // getline waits without the lock, which is taken only to append a line. Holding it during the
    // wait would block Next, and with it the main loop, until someone typed.
    while (std::getline(std::cin, line)) {
      std::lock_guard<std::mutex> hold(m_lock);
      m_lines.push_back(line);
    }
    // The end is marked under the same lock as the lines, so Next cannot see the end and miss a
    // line queued before it.
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = true;
  }
  std::mutex m_lock;
  std::deque<std::string> m_lines;  // guarded by m_lock
  bool m_ended = false;             // guarded by m_lock
  // Declared last so that the lock, the queue and the flag exist before the thread starts to use
  // them.
  std::thread m_reader;
};

// push url URL WxH: the meeting's live output, a canvas of that size pushed to URL with
// the cameras in a grid; prints the size only (the URL may carry a stream key).
bool SetPushAddress(meetingcore::MeetingDataContainer* data, std::istream& in) {
  std::string url, size;
  int width = 0, height = 0;
  // Catches text after the size: "1280x720" fills two values and passes, "1280x720p" fills three
  // and "1280" one, and both are refused.
  char tail = 0;
  meetingcore::MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
  if (!config || !(in >> url >> size) || url.rfind("rtmp://", 0) != 0 ||
      std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 16 || height < 16 ||
      width > 4096 || height > 4096)
    return false;
  // Starts from default settings, so whatever was stored before is replaced as a whole;
  // WriteShareSettings instead begins with a copy of the stored settings.
  meetingcore::LiveOutputSettings live;
  live.nCanvasWidth = width;
  live.nCanvasHeight = height;
  live.strOutputAddr = url;
  live.normalLayout = {0, 3, 0};
  live.shareLayout = {1, 2, 1};
  config->WriteLiveOutputParam(live);
  std::printf("push canvas %dx%d\n", width, height);
  std::fflush(stdout);
  return true;
}

// push start|stop|layout: the meeting's live push through its AV share component; prints
// whether the start was sent and then whether the stream manager pushes.
bool RunPush(meetingcore::MeetingRoom* room, const std::string& what, std::istream& in) {
  meetingcore::MeetingDataContainer* data = room->GetObj();
  meetingcore::AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  // Even "push url" needs the AV share component, although it only writes the configuration.
  if (!av) return false;
  // The address branch returns here with its own output, so "push state" is not printed for it.
  if (what == "url") return SetPushAddress(data, in);
  if (what == "start") {
    // A start that was not sent is told by the 0 in this line. The operation itself still counts
    // as carried out, so RunLine adds no "not sent".
    std::printf("push start %d\n", int(av->StartPushLive()));
  } else if (what == "stop") {
    av->StopPushLive();
  } else if (what == "layout") {
    av->UpdateLiveLayout();
  } else {
    return false;
  }
  // The state is read right after the request, from the stream manager's flags, and can differ
  // from what the start returned.
  const bool pushing = (av->StreamManager().GetActiveFlags() & meetingcore::MediaStreamManager::kPushBit) != 0;
  std::printf("push state %d\n", int(pushing));
  std::fflush(stdout);
  return true;
}

// hear USER MEDIA 2|0: receives (2) or stops (0) the user's audio of the media id with the
// user's record from the meeting's user list; prints the mixer's source id.
bool RunHear(meetingcore::MeetingRoom* room, long user, long mediaId, long operation) {
  meetingcore::MeetingDataContainer* data = room->GetObj();
  meetingcore::AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  meetingcore::MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  // The media id is narrowed to one byte below, so the range is checked first: 256 would otherwise
  // become 0 and address another stream.
  if (!av || !users || (operation != 0 && operation != 2) || mediaId < 0 || mediaId > 255) return false;
  meetingcore::RoomUserInfo info;
  // An unknown user is not an error. The request goes out with a null record in place of a copied
  // one, and the printed line says that there is no such user.
  const bool known = users->CopyUser(uint32_t(user), &info);
  const uint32_t source = av->RecvAudio(uint32_t(user), known ? &info : nullptr, uint8_t(operation),
                                        uint8_t(mediaId), true);
  std::printf("hear %ld %ld %ld source %u%s\n", user, mediaId, operation, unsigned(source),
              known ? "" : " (no such user)");
  std::fflush(stdout);
  return true;
}

// share FILE, share-next FILE, share-update 0|1|2 (play, pause, stop), share-stop: the
// local user's media-file share through the room's action; prints the kinds it plays.
bool RunShare(meetingcore::MeetingRoom* room, const std::string& op, std::istream& in) {
  // The pointer to this record is handed to the action and the component, and later operations
  // reuse it: "share-update" changes playState in the record that "share" filled. A local variable
  // would be gone by the next line of input.
  static MediaShareFileInfo info;  // the share's record lives as long as the share
  // The cast yields null when action 12 is absent or of another type, and every share operation is
  // then refused.
  auto* action = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(room->GetAction(12));
  meetingcore::MeetingDataContainer* data = room->GetObj();
  meetingcore::AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (!action) return false;
  // Stop and update are dealt with before a file name is read, since they carry none.
  if (op == "share-stop") {
    action->StopMediaShare();
    std::printf("share stopped\n");
    std::fflush(stdout);
    return true;
  }
  if (op == "share-update") {
    long state = 0;
    if (!(in >> state)) return false;
    info.playState = int32_t(state);
    action->UpdateMediaShare(&info, 0);
    std::printf("share state %ld\n", state);
    std::fflush(stdout);
    return true;
  }
  std::string file;
  // The rest of the line is the file name, so blanks inside it are kept and only those before it
  // are skipped.
  std::getline(in >> std::ws, file);
  if (file.empty()) return false;
  std::wstring path;
  meetingcore::Utf8ToWString(file, &path);
  bool ok = false;
  if (op == "share") {
    action->StartMediaShare(path.c_str(), &info);
    // Success is read from the record and not from a return value: the share plays when the file
    // gave a sound or a picture.
    ok = info.audioPresent != 0 || info.videoSource != nullptr;
  } else {
    ok = av && av->StartNextMediaShare(path.c_str(), &info);
    // The room heard of the earlier file's kinds: it hears what plays now, or that nothing
    // does, so no one waits for a stream that is gone.
    if (ok)
      action->UpdateMediaShare(&info, 0);
    else
      action->StopMediaShare();
  }
  std::printf("share %s picture %d sound %d\n", ok ? "playing" : "refused", info.videoSource ? 1 : 0,
              info.audioPresent ? 1 : 0);
  std::fflush(stdout);
  return ok;
}

// The live and record settings of the command line into the meeting configuration, as
// the preference modules write them; false, said, for a malformed one.
// Each "KEY=VALUE" into the framework's configuration centre, as a feature the servers
// hand out; false (printed) for one without its parts or refused.
bool WriteFeatures(meetingcore::MeetingDataContainer* data, const std::vector<std::string>& features) {
  // The centre is reached through the component factory, so without a data container there is no
  // factory and any feature is refused.
  IComponentFactory* factory = data ? data->ComponentFactory() : nullptr;
  IConfigCenter* center = nullptr;
  // Without features the centre is not needed, so a meeting that has none can still start.
  if (features.empty()) return true;
  if (!factory || FAILED(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))) || !center) {
    std::fprintf(stderr, "kqcore room: no configuration centre for --feature\n");
    return false;
  }
  bool ok = true;
  for (const std::string& feature : features) {
    // The first equals sign divides the text: "a=b=c" sets "a" to "b=c". An empty key, an empty
    // value or a missing sign is refused.
    const size_t equals = feature.find('=');
    if (equals == 0 || equals == std::string::npos || equals + 1 == feature.size() ||
        !center->Set(feature.substr(0, equals).c_str(), feature.substr(equals + 1).c_str())) {
      std::fprintf(stderr, "kqcore room: --feature takes KEY=VALUE: %s\n", feature.c_str());
      // The first bad entry ends the loop, while the entries before it stay set. Leaving by break
      // rather than return lets the Release below run.
      ok = false;
      break;
    }
    std::printf("feature %s\n", feature.substr(0, equals).c_str());
  }
  // Gives back the reference that QueryInterface handed out, on success and on failure alike.
  center->Release();
  std::fflush(stdout);
  return ok;
}

// Applies the features first, then the live settings, then the record settings, and stops at the
// first malformed one; what was written before that stays written. A false result ends
// RunRoomSession with 2 before the meeting starts.
bool WriteShareSettings(meetingcore::MeetingDataContainer* data, const RoomShareSettings& settings) {
  if (!WriteFeatures(data, settings.features)) return false;
  meetingcore::MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
  if (!config) return true;
  // An empty address means that the live settings keep their stored values; the canvas and the
  // share kind are then not even checked.
  if (!settings.liveUrl.empty()) {
    int width = 0, height = 0;
    char tail = 0;
    if (settings.liveUrl.rfind("rtmp://", 0) != 0 ||
        std::sscanf(settings.canvas.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 16 || height < 16 ||
        width > 4096 || height > 4096 || (settings.liveShare != 1 && settings.liveShare != 2 && settings.liveShare != 4)) {
      std::fprintf(stderr, "kqcore room: --live-url needs an rtmp:// address, --canvas WxH and --live-share 1, 2 or 4\n");
      return false;
    }
    meetingcore::LiveOutputSettings live;
    // The stored settings are copied first so that the fields not set below keep their values.
    if (const meetingcore::LiveOutputSettings* stored = config->ReadLiveOutputParam()) live = *stored;
    live.nCanvasWidth = width;
    live.nCanvasHeight = height;
    live.strOutputAddr = settings.liveUrl;
    live.nShareKind = settings.liveShare;
    live.normalLayout = {0, 3, 0};
    live.shareLayout = {1, 2, 1};
    config->WriteLiveOutputParam(live);
    // The address may carry a stream key: only the canvas is said.
    std::printf("live canvas %dx%d share %d\n", width, height, settings.liveShare);
  }
  // 0 leaves the record settings alone; any other mode must be 2, 3 or 4 and come with a folder.
  if (settings.recordMode != 0) {
    if (settings.recordMode < 2 || settings.recordMode > 4 || settings.recordFolder.empty()) {
      std::fprintf(stderr, "kqcore room: --record-mode takes 2, 3 or 4 and needs --record-folder DIR\n");
      return false;
    }
    meetingcore::LocalRecordParam record;
    // As with the live settings, only the mode and the folder change in a copy of what is stored.
    if (const meetingcore::LocalRecordParam* stored = config->ReadLocalRecordParam()) record = *stored;
    record.values[0] = settings.recordMode;
    meetingcore::Utf8ToWString(settings.recordFolder, &record.strRecordFolder);
    config->WriteLocalRecordParam(record);
    std::printf("record mode %d\n", settings.recordMode);
  }
  std::fflush(stdout);
  return true;
}

// One operation line; false when it ends the session. Unknown or malformed lines are
// reported and skipped.
bool RunLine(meetingcore::MeetingRoom* room, RoomControlCommands* control, RoomGroupCommands* group,
             RoomVideoViews* views, kqcore::RoomShareCommands* shares, kqcore::RoomAVCommands* av,
             const std::string& line) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  // Shared by the branches below for their numbers. A branch whose numbers cannot be read is not
  // taken: "layout" without a number leaves the stream failed and falls through to the command
  // groups.
  long a = 0, b = 0, c = 0, d = 0;
  // A blank line is no operation and is passed over without a word.
  if (op.empty()) return true;
  // The video views are closed while the room is still in the meeting, then the room is left.
  // "exit" keeps the same order with the room's other call.
  if (op == "logout") {
    views->CloseAll();
    room->LogoutMeeting();
    return false;
  }
  if (op == "exit") {
    views->CloseAll();
    room->ExitMeeting();
    return false;
  }
  bool ok = true;
  if (op == "lock" && (in >> a)) {
    meetingcore::RoomInfo info;
    // The rest of the record keeps its defaults; kRoomLock goes with it as the flag of this
    // change.
    info.bLock = uint8_t(a);
    room->SetRoomInfoState(meetingcore::kRoomLock, info);
  } else if (op == "layout" && (in >> a)) {
    room->SetRoomLayout(int32_t(a));
  } else if (op == "data" && (in >> a >> b)) {
    room->SetRoomUserDataState(uint32_t(a), uint8_t(b));
  } else if (op == "lang" && (in >> op)) {
    std::wstring language;
    meetingcore::Utf8ToWString(op, &language);
    room->SetReceiveLanguage(language);
  } else if (op == "sharer" && (in >> a >> b)) {
    ok = room->SetRoomMultiSharer(a != 0, b != 0);
  } else if (op == "rights" && (in >> a >> b >> c >> d)) {
    // The four numbers fill the record in their order, so "rights 1 2 7 0" asks with 1, 2, user 7
    // and 0. The result tells whether the query was sent; the answer arrives through
    // OnOperateRights.
    meetingcore::OperateRightsData rights{int32_t(a), int32_t(b), uint32_t(c), int32_t(d)};
    ok = room->QueryOperateRights(rights);
  } else if (op == "close" && (in >> a)) {
    std::string text;
    // The description is the rest of the line, blanks included, and may be empty.
    std::getline(in >> std::ws, text);
    std::wstring description;
    meetingcore::Utf8ToWString(text, &description);
    ok = room->CloseMeeting(int(a), description);
  } else if (op == "push" && (in >> op)) {
    // Reading into op has replaced "push" by the word after it, which is what RunPush takes as its
    // subcommand.
    ok = RunPush(room, op, in);
  } else if (op == "share" || op == "share-next" || op == "share-update" || op == "share-stop") {
    ok = RunShare(room, op, in);
  } else if (op == "hear" && (in >> a >> b >> c)) {
    ok = RunHear(room, a, b, c);
  } else if (!shares->Run(op, in, &ok) && !views->Run(op, in, &ok) && !control->Run(op, in, &ok) &&
             !group->Run(op, in, &ok) && !av->Run(op, in, &ok)) {
    // No group claimed the operation, or its first arguments were missing. Each group returns true
    // for a line it recognises and reports through ok whether it was carried out, so the two
    // failures print different lines.
    std::printf("unknown operation: %s\n", line.c_str());
    std::fflush(stdout);
    return true;
  }
  // The operation was known but refused, or one of its later arguments was missing. The session
  // goes on either way.
  if (!ok) {
    // A chair request's line holds its password, a push address its stream key.
    const bool secret = op == "chair" || line.rfind("push url", 0) == 0;
    std::printf("not sent: %s\n", secret ? op.c_str() : line.c_str());
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

// Returns 0 after "logout" or "exit", 1 when the input ends without either, and 2 when the
// settings are refused. The command groups are locals, so they are destroyed on return while the
// caller's room still exists.
int RunRoomSession(meetingcore::MeetingRoom* room, onlinemanager::IOnlineManager* online, bool window,
                   const RoomShareSettings& settings, RoomDevices devices) {
  RoomPrinter printer;
  room->InitMeeting();
  // The printer is added before StartMeeting so that the first events are printed too.
  room->AddNotify(&printer);
  if (!WriteShareSettings(room->GetObj(), settings)) return 2;
  // The command groups are built before the start for the same reason: RoomControlCommands
  // registers its printers in its constructor.
  kqcore::RoomShareCommands shares(room);
  RoomControlCommands control(room);
  RoomGroupCommands group(room);
  RoomVideoViews views(room, window);
  kqcore::RoomAVCommands av(room, devices.audio, devices.camera);
  room->StartMeeting();
  room->StartMeetingCompleted();
  std::unique_ptr<RoomMediaLogin> media;
  if (online) {
    media = std::make_unique<RoomMediaLogin>(room, online);
    // A login that does not start is dropped and the room runs on without it; the loop below polls
    // only while the object exists.
    if (!media->Start()) media.reset();
  }
  // Tells the driving program that the room has been started; flushed at once because the program
  // may be waiting for it on a pipe.
  std::printf("room ready\n");
  std::fflush(stdout);
  // Allocated once and not freed, since the detached reader may still wait in getline after this
  // function returns. A second session takes up the same queue, as two readers would share out the
  // lines of one input between them.
  static InputLines* input = new InputLines;  // the reader may outlive this call
  while (true) {
    std::string line;
    bool ended = false;
    // Takes every line that is waiting before the main loop runs again, so a batch of operations
    // is carried out in order without a pause between them.
    while (input->Next(&line, &ended))
      if (!RunLine(room, &control, &group, &views, &shares, &av, line)) {
        room->RemoveNotify(&printer);
        // The logout's command leaves before the sessions go.
        platform::ProcessMainLoop().PumpUntil([] { return false; }, 200);
        return 0;
      }
    // Input that ends without "logout" or "exit" leaves the loop without a call to leave the
    // meeting, which the result 1 tells the caller.
    if (ended) break;
    if (media) media->Poll();
    // The condition never holds, so the pump runs for its full limit. This is where the room's
    // work on the main loop gets its turn, and it also keeps the loop from spinning while no input
    // arrives.
    platform::ProcessMainLoop().PumpUntil([] { return false; }, 20);
  }
  room->RemoveNotify(&printer);
  return 1;
}
