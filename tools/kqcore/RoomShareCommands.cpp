/*
 * Carries out typed room commands by driving the room's action objects. Run picks a handler by the
 * first word; the handler reads its own arguments from the stream, looks up its action in the room
 * again and reports failure if the action is absent. Observer calls are printed by one Printers
 * object, registered in the constructor and removed in the destructor. The state kept between
 * commands is what the desktop share has running, and the whiteboard thread with its stop flag.
 * The room must outlive this object, since the destructor still reaches the actions through it.
 */
#include "tools/kqcore/RoomShareCommands.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <list>
#include <vector>

#include "Sonvix/WVncMP/VncHostConfig.h"
#include "base/guid_text.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace kqcore {

namespace {

using namespace meetingcore;

// Index numbers under which the room is asked for its actions. Each must be paired with the
// matching interface in ActionOf, or the cast gives null and the command is refused.
constexpr int kFileAction = 10;
constexpr int kWhiteBoardAction = 11;
constexpr int kAppShareAction = 13;
constexpr int kRecorderAction = 22;
constexpr int kLiveAction = 23;

// Gives null both when the room has no action at the index and when the action lacks the wanted
// interface, so callers need one test for the two cases.
template <class Action>
Action* ActionOf(MeetingRoom* room, int index) {
  return dynamic_cast<Action*>(room->GetAction(index));
}

// Flushes after each line, so a program reading the output through a pipe sees it at once. The
// arguments go straight to printf, so strings must be passed as c_str() and values must match the
// format, hence the int() casts at the calls.
template <class... Args>
void Say(const char* format, Args... args) {
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);
}

// The braced form takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the terminator
// that is 39, which fits in 40.
std::string GuidText(const GUID& guid) {
  char text[40] = {};
  WBASELIB::GuidToString(&guid, text, sizeof text);
  return text;
}

// Only the 38-character braced form gets as far as the converter; text of another length is
// refused first. Widening byte by byte is enough because GUID text is plain ASCII.
bool ParseGuid(const std::string& text, GUID* out) {
  std::wstring wide(text.begin(), text.end());
  return text.size() == 38 && WBASELIB::WideStringToGuid(wide.data(), out) == S_OK;
}

std::string Utf8(const std::wstring& wide) {
  std::string text;
  WStringToUtf8(wide, &text);
  return text;
}

// A missing data container or AV share component counts as not pushing.
bool Pushing(MeetingRoom* room) {
  MeetingDataContainer* data = room->GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  return av && (av->StreamManager().GetActiveFlags() & MediaStreamManager::kPushBit) != 0;
}

}  // namespace

// One object implements all three observer interfaces, so a single pointer can be registered with
// the three actions. Small integers are cast to int to match %d.
struct RoomShareCommands::Printers final : IMeetingAppShareNotify, IMeetingFileNotify, IMeetingWhiteBoardNotify {
  void OnUserAppShareStart(uint32_t user, uint8_t state, uint8_t audio) override {
    Say("OnUserAppShareStart %u %d %d", user, int(state), int(audio));
  }
  void OnUserAppShareStop(uint32_t user) override { Say("OnUserAppShareStop %u", user); }
  void OnVNCControlState(uint32_t src, uint32_t dst, uint8_t state) override {
    Say("OnVNCControlState %u %u %d", src, dst, int(state));
  }
  void OnSendFile(uint32_t src, const GUID& file, const std::wstring& name, uint32_t size,
                  const ServerParam& server) override {
    Say("OnSendFile %u %s %s %u app %d", src, GuidText(file).c_str(), Utf8(name).c_str(), size,
        int(server.nAppID));
  }
  void OnRecvFileState(uint32_t src, uint32_t dst, const GUID& file, uint8_t state) override {
    Say("OnRecvFileState %u %u %s %d", src, dst, GuidText(file).c_str(), int(state));
  }
  // Printed under a different name from the method, so look for OnFileLoginResult in the output.
  void OnLoginResult(uint32_t result) override { Say("OnFileLoginResult %u", result); }
  void OnAddFile(const WFILELISTITEM*) override { Say("OnAddFile"); }
  void OnDelFile(const GUID& file) override { Say("OnDelFile %s", GuidText(file).c_str()); }
  void OnAddDir(const WFILELISTITEM*) override { Say("OnAddDir"); }
  void OnDelDir(const GUID& dir) override { Say("OnDelDir %s", GuidText(dir).c_str()); }
  void OnRenameRep(const GUID& file, const wchar_t*, int32_t result) override {
    Say("OnRenameRep %s %d", GuidText(file).c_str(), int(result));
  }
  void OnWhiteBoardStreamRequest(int32_t value) override { Say("OnWhiteBoardStreamRequest %d", int(value)); }
};

// An action the room lacks is skipped and its observer calls are simply not printed. The actions
// get a plain pointer while m_printers keeps ownership, so each registration here needs its
// removal in the destructor.
RoomShareCommands::RoomShareCommands(MeetingRoom* room) : m_room(room), m_printers(std::make_unique<Printers>()) {
  if (auto* share = ActionOf<IMeetingAppShareAction>(room, kAppShareAction)) share->AddNotify(m_printers.get());
  if (auto* file = ActionOf<IMeetingFileAction>(room, kFileAction)) file->AddNotify(m_printers.get());
  if (auto* board = ActionOf<IMeetingWhiteBoardAction>(room, kWhiteBoardAction)) board->AddNotify(m_printers.get());
}

// The picture thread is joined first, because it calls the whiteboard action and because
// destroying a joinable std::thread terminates the program. The observers are removed while
// m_printers still exists; members are destroyed only after this body.
RoomShareCommands::~RoomShareCommands() {
  StopPictures();
  if (auto* share = ActionOf<IMeetingAppShareAction>(m_room, kAppShareAction)) share->RemoveNotify(m_printers.get());
  if (auto* file = ActionOf<IMeetingFileAction>(m_room, kFileAction)) file->RemoveNotify(m_printers.get());
  if (auto* board = ActionOf<IMeetingWhiteBoardAction>(m_room, kWhiteBoardAction))
    board->RemoveNotify(m_printers.get());
}

// The return value tells whether the word is known, *done whether the command succeeded. For an
// unknown word *done is left untouched.
bool RoomShareCommands::Run(const std::string& op, std::istream& in, bool* done) {
  if (op == "record") *done = Record(in);
  else if (op == "live") *done = Live(in);
  else if (op == "appshare") *done = AppShare(in);
  else if (op == "whiteboard") *done = WhiteBoard(in);
  else if (op == "file") *done = File(in);
  else if (op == "control") {
    // Read as long because extraction into uint8_t takes a single character: "12" would give the
    // character '1'. The state is checked against 0 to 255 before it is narrowed.
    long user = 0, state = 0;
    auto* share = ActionOf<IMeetingAppShareAction>(m_room, kAppShareAction);
    MeetingUserManager* users = m_room->GetObj() ? m_room->GetObj()->GetUserManager() : nullptr;
    *done = share && users && (in >> user >> state) && state >= 0 && state <= 255 &&
            share->QueryVncControl(users->GetLocalUserID(), uint32_t(user), uint8_t(state));
    if (*done) Say("control %ld %ld sent", user, state);
  } else {
    return false;
  }
  return true;
}

// record start|pause|stop|state: the room's recorder; prints the start's result and file,
// then the state.
bool RoomShareCommands::Record(std::istream& in) {
  std::string what;
  auto* recorder = ActionOf<IMeetingRecorderAction>(m_room, kRecorderAction);
  if (!recorder || !(in >> what)) return false;
  MeetingDataContainer* data = m_room->GetObj();
  // Only a notice: the command still goes on to the recorder.
  if (!data || !data->GetAVShareComponent()) Say("record: the meeting has no AV share component");
  if (what == "start") {
    const int32_t result = recorder->StartRecord();
    // The file name is fetched after the start and printed whatever the result was.
    Say("record %d file %s", int(result), Utf8(recorder->GetRecordFileName()).c_str());
  } else if (what == "pause") {
    recorder->PauseRestoreRecord();
  } else if (what == "stop") {
    recorder->StopRecord();
  } else if (what != "state") {
    return false;
  }
  // Reached by all four words; "state" does nothing beyond passing the last test above.
  Say("record state %d time %d", int(recorder->GetRecordState()), int(recorder->GetRecordTime()));
  return true;
}

// live start|stop|layout: the room's live action; prints whether the stream manager pushes
// and whether desktop frames go into the push.
bool RoomShareCommands::Live(std::istream& in) {
  std::string what;
  auto* live = ActionOf<IMeetingLiveAction>(m_room, kLiveAction);
  if (!live || !(in >> what)) return false;
  if (what == "start") live->StartPushLive();
  else if (what == "stop") live->StopPushLive();
  else if (what == "layout") live->UpdateLiveLayout();
  else return false;
  // Whether the desktop share's frames go into the push (a callback on either side).
  AppShareComponent* share = m_room->GetObj() ? m_room->GetObj()->GetAppShareComponent() : nullptr;
  const bool frames = share && (share->HasFrameCallback(true) || share->HasFrameCallback(false));
  // The start and stop calls give no result here, so the state is read back from the stream
  // manager straight after them.
  Say("live state %d frames %d", int(Pushing(m_room)), int(frames));
  return true;
}

// appshare host [sound] | view USER | stop: the local desktop shared, another member's
// share viewed, or whichever runs stopped.
bool RoomShareCommands::AppShare(std::istream& in) {
  std::string what;
  auto* share = ActionOf<IMeetingAppShareAction>(m_room, kAppShareAction);
  if (!share || !(in >> what)) return false;
  if (what == "host") {
    // The word is optional. If it is missing the string stays empty and sound is off; a word other
    // than "sound" also gives 0.
    std::string sound;
    in >> sound;
    vnchost::VncHostConfig config;
    config.bShareSound = sound == "sound" ? 1 : 0;
    if (!share->StartAppShareHost(&config, 0)) {
      // Narrows down the reason for the message: no component, a component without a host, or a
      // host that is present, in which case the server is named.
      AppShareComponent* component = m_room->GetObj() ? m_room->GetObj()->GetAppShareComponent() : nullptr;
      Say("appshare: the host did not start (%s)",
          !component ? "no app-share component" : component->GetVncHost() ? "no screen-share server" : "no host");
      return false;
    }
    // Set only after a successful start, so that "stop" does not stop a host this command never
    // started.
    m_hosting = true;
    Say("appshare hosting sound %d", int(config.bShareSound));
    return true;
  }
  if (what == "view") {
    // Read as signed so that a negative number is seen and refused; extraction into an unsigned
    // type would wrap it. Zero is refused too, since m_viewed uses 0 for no view.
    long user = 0;
    if (!(in >> user) || user <= 0) return false;
    if (!share->StartAppShareView(uint32_t(user), 0, VncViewState{})) return false;
    m_viewed = uint32_t(user);
    Say("appshare viewing %ld", user);
    return true;
  }
  if (what != "stop") return false;
  // Either, both or neither may be running. With nothing running, "stop" still prints its line and
  // succeeds.
  if (m_hosting) share->StopAppShareHost();
  if (m_viewed != 0) share->StopAppShareView(m_viewed);
  m_hosting = false;
  m_viewed = 0;
  Say("appshare stopped");
  return true;
}

// The flag must be set before the join, since the loop ends only on the flag and the join would
// otherwise wait forever. Harmless when no thread was started. Afterwards m_pictures is no longer
// joinable, which it must not be when a new thread is assigned to it.
void RoomShareCommands::StopPictures() {
  if (m_picturesStop) *m_picturesStop = true;
  if (m_pictures.joinable()) m_pictures.join();
  m_picturesStop.reset();
}

// whiteboard FRAMES.yuv:WxH: the whiteboard stream opened and the file's I420 pictures
// handed to it, 25 a second, round and round until the next whiteboard line or the end.
bool RoomShareCommands::WhiteBoard(std::istream& in) {
  std::string named;
  auto* board = ActionOf<IMeetingWhiteBoardAction>(m_room, kWhiteBoardAction);
  if (!board || !(in >> named)) return false;
  // The last colon is taken, so the path itself may contain colons.
  const size_t colon = named.rfind(':');
  int width = 0, height = 0;
  // Catches anything after the size: "640x480" fills two fields and passes, "640x480p" fills three
  // and is refused. Both sides must also be even and from 2 to 4096.
  char tail = 0;
  if (colon == std::string::npos || std::sscanf(named.c_str() + colon + 1, "%dx%d%c", &width, &height, &tail) != 2 ||
      width < 2 || height < 2 || width > 4096 || height > 4096 || (width | height) & 1)
    return false;
  std::ifstream file(named.substr(0, colon), std::ios::binary);
  // The whole file is held in memory. A file that cannot be opened gives an empty vector, which
  // the size test below refuses. The extra parentheses keep the line from being parsed as a
  // function declaration.
  std::vector<uint8_t> frames((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // I420 has a full-size luma plane and two chroma planes of a quarter each: 640x480 gives 307200
  // * 3 / 2 = 460800 bytes.
  const size_t frameSize = size_t(width) * height * 3 / 2;
  if (frames.size() < frameSize) return false;
  // Done only once the new line has passed its checks, so a refused line leaves the earlier
  // pictures running.
  StopPictures();
  board->SetWhiteBoardStream(true);
  // Each thread gets a new flag and shares its ownership, so the flag stays valid for the thread
  // whatever happens to the member.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  m_picturesStop = stop;
  // An incomplete picture at the end is dropped: 1000000 bytes at 460800 each give 2 pictures. The
  // size test above makes this at least 1, so the modulo in the loop never divides by zero.
  const size_t count = frames.size() / frameSize;
  m_pictures = std::thread([board, stop, width, height, frameSize, count, frames = std::move(frames)] {
    for (size_t i = 0; !*stop; i = (i + 1) % count) {
      board->WriteWhiteBoardFrame(uint32_t(width), uint32_t(height), uint32_t(frameSize),
                                  frames.data() + i * frameSize);
      // The pause comes on top of the time the write takes, so 25 a second is the upper limit.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  Say("whiteboard %zu pictures %dx%d", count, width, height);
  return true;
}

// file login FOLDER | send GUID NAME SIZE [USER...] | state SRC DST GUID STATE |
// rename GUID NAME | delete GUID | mkdir GUID PARENT NAME.
bool RoomShareCommands::File(std::istream& in) {
  std::string what, text;
  auto* file = ActionOf<IMeetingFileAction>(m_room, kFileAction);
  if (!file || !(in >> what)) return false;
  GUID guid{};
  // A login without a folder matches no later branch either and ends at the final false.
  if (what == "login" && (in >> text)) {
    std::wstring folder;
    Utf8ToWString(text, &folder);
    return file->LoginFileServer(folder);
  }
  if (what == "send") {
    std::string name;
    unsigned long size = 0;
    // Fields are split at white space, so a name cannot contain a blank: with "my file.txt 10" the
    // name would be "my", and reading "file.txt" as the size fails.
    if (!(in >> text >> name >> size) || !ParseGuid(text, &guid)) return false;
    std::list<uint32_t> users;
    // Reads numbers until the line ends or something else turns up. No user at all is accepted,
    // and the empty list is passed on.
    for (long user = 0; in >> user;) users.push_back(uint32_t(user));
    std::wstring wide;
    Utf8ToWString(name, &wide);
    ServerParam server;
    // Without a configuration or an entry 5 the default-constructed server goes with the offer,
    // which is still sent.
    if (MeetingConfig* config = m_room->GetObj() ? m_room->GetObj()->GetMeetingConfig() : nullptr)
      if (const ServerParam* files = config->ReadServerParam(5)) server = *files;
    const bool sent = file->SendFile(users, guid, wide, uint32_t(size), server);
    if (sent) Say("file offered to %zu users", users.size());
    return sent;
  }
  if (what == "state") {
    long src = 0, dst = 0, state = 0;
    if (!(in >> src >> dst >> text >> state) || !ParseGuid(text, &guid)) return false;
    return file->TransDataFileStatus(uint32_t(src), uint32_t(dst), guid, uint8_t(state));
  }
  // These three share the reading of one GUID; "rmdir" is accepted here as well and goes to
  // DelDir.
  if (what == "rename" || what == "delete" || what == "rmdir") {
    if (!(in >> text) || !ParseGuid(text, &guid)) return false;
    HRESULT result = E_FAIL;
    if (what == "rename") {
      std::string name;
      if (!(in >> name)) return false;
      std::wstring wide;
      Utf8ToWString(name, &wide);
      result = file->ReName(&guid, wide.c_str());
    } else {
      result = what == "delete" ? file->DelFile(&guid) : file->DelDir(&guid);
    }
    Say("file %s 0x%08x", what.c_str(), unsigned(result));
    return SUCCEEDED(result);
  }
  if (what == "mkdir") {
    std::string parentText, name;
    GUID parent{};
    // The new folder's own GUID comes from the command, ahead of its parent's. Both must parse
    // before the action is called.
    if (!(in >> text >> parentText >> name) || !ParseGuid(text, &guid) || !ParseGuid(parentText, &parent))
      return false;
    std::wstring wide;
    Utf8ToWString(name, &wide);
    const HRESULT result = file->AddDir(&guid, &parent, wide.c_str());
    Say("file mkdir 0x%08x", unsigned(result));
    return SUCCEEDED(result);
  }
  return false;
}

}  // namespace kqcore
