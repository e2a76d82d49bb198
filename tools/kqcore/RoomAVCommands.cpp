/*
 * Turns text operations into calls on a meeting room's video and audio share actions, and prints
 * the notifications of both as lines. The constructor registers one Printers object with the two
 * actions and the destructor unregisters it, so the room must outlive the command object. Run
 * selects a branch by the operation's name, reads its arguments from the stream, checks their
 * ranges and reports through *done whether the call was made and accepted. Audio parameters that
 * members report are kept in Printers and become the base for the next aset. Device operations
 * change the virtual devices first and then tell the application to look again.
 */
#include "tools/kqcore/RoomAVCommands.h"

#include <cstdio>
#include <istream>
#include <map>
#include <sstream>
#include <vector>

#include "tools/kqcore/RoomAudio.h"
#include "tools/kqcore/RoomCamera.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace kqcore {
namespace {

void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  // stdout is block-buffered when it is a pipe or a file; the flush lets a reader there see each
  // line as it happens.
  std::fflush(stdout);
}

std::string Text(const std::wstring& wide) {
  std::string utf8;
  meetingcore::WStringToUtf8(wide, &utf8);
  return utf8;
}

// An empty list prints as "-", so the field is never blank in the output line.
std::string Names(const std::list<std::wstring>& names) {
  std::string all;
  for (const std::wstring& name : names) all += (all.empty() ? "" : ",") + Text(name);
  return all.empty() ? "-" : all;
}

// The 64-bit parameter takes signed values and 32-bit ids without loss, and byte-sized ids come
// out as numbers rather than characters.
std::string S(int64_t value) { return std::to_string(value); }

// "1,2,3": the ids; false for anything else.
bool ParseIds(const std::string& text, std::list<uint32_t>* ids) {
  // Ids read before a bad part stay in *ids, so the caller has to discard the list on false, as
  // Poll does with its plan.
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(part.c_str(), &end, 10);
    // The bound is tested before narrowing: 4294967296 is refused instead of turning into 0. "7,9"
    // yields two ids, while "7,,9" fails on its empty part and "7x" on the leftover character.
    if (part.empty() || *end != '\0' || id == 0 || id > 0xFFFFFFFFul) return false;
    ids->push_back(uint32_t(id));
  }
  return !ids->empty();
}

}  // namespace

// One object observes both actions. They are given its raw address, while RoomAVCommands owns it,
// so it has to be unregistered before it is destroyed.
struct RoomAVCommands::Printers final : meetingcore::IMeetingVideoShareNotify, meetingcore::IMeetingAudioShareNotify {
  void OnVideoChannelOpen(uint32_t user, uint32_t channel) override {
    Line("OnVideoChannelOpen " + S(user) + " " + S(channel));
  }
  void OnVideoChannelClose(uint32_t user, uint32_t channel) override {
    Line("OnVideoChannelClose " + S(user) + " " + S(channel));
  }
  void OnVideoChannelFlagClear(uint32_t user, uint32_t channel) override {
    Line("OnVideoChannelFlagClear " + S(user) + " " + S(channel));
  }
  void OnVideoChannelChange(uint32_t user, uint32_t channel) override {
    Line("OnVideoChannelChange " + S(user) + " " + S(channel));
  }
  void OnRecvVideoParam(uint32_t src, const meetingcore::RemoteVideoParam& p) override {
    std::string cameras;
    for (const auto& device : p.lsDevice) {
      // Names takes a std::list, so the inputs are copied into one first.
      std::list<std::wstring> inputs(device.lsInput.begin(), device.lsInput.end());
      cameras += " [" + Text(device.strCapDevice) + " " + S(device.param.nWidth) + "x" + S(device.param.nHeight) +
                 " fps " + S(device.param.nFrameRate) + " bps " + S(device.param.nBitrate) + " inputs " +
                 Names(inputs) + "]";
    }
    Line("OnRecvVideoParam " + S(src) + " max " + S(p.nMaxVideoWidth) + "x" + S(p.nMaxVideoHeight) + " svc " +
         S(p.nEnableSVC) + " cameras " + S(int64_t(p.lsDevice.size())) + cameras);
  }
  void OnSetVideoParam(uint32_t src, const meetingcore::RemoteConfigVideoParam& s) override {
    const auto& p = s.param;
    Line("OnSetVideoParam " + S(src) + " camera " + S(p.nCapDevId) + " " + S(p.nWidth) + "x" + S(p.nHeight) +
         " fps " + S(p.nFrameRate) + " bps " + S(p.nBitrate) + " denoise " + S(p.nDenoise));
  }
  void OnOperateVideoPollingRights(int32_t result, const meetingcore::OperateRightsData& d) override {
    Line("OnOperateVideoPollingRights " + S(result) + " " + S(d.nOperation));
  }
  void OnVideoPollingList(bool fromServer, const std::list<meetingcore::VideoPollingParam>& list, bool ok) override {
    // Each plan is appended as id and interval: one server plan with id 3 and interval 10 prints
    // "OnVideoPollingList server 1 ok 3:10s".
    std::string plans;
    for (const auto& p : list) plans += " " + S(p.bPollingID) + ":" + S(p.dwInterval) + "s";
    Line(std::string("OnVideoPollingList ") + (fromServer ? "server" : "local") + " " + S(int64_t(list.size())) +
         (ok ? " ok" : " not-ok") + plans);
  }
  void OnVideoPollingState(bool fromServer, const meetingcore::VideoPollingState& st) override {
    Line(std::string("OnVideoPollingState ") + (fromServer ? "server" : "local") + " " + S(st.bPollingID) + " op " +
         S(st.nOperation) + " current " + S(st.dwCurUserID) + " next " + S(st.dwNextUserID));
  }
  void OnVideoDeviceChange(const std::list<meetingcore::VideoCaptureDeviceInfo>& added,
                           const std::list<meetingcore::VideoCaptureDeviceInfo>& removed) override {
    Line("OnVideoDeviceChange added " + S(int64_t(added.size())) + " removed " + S(int64_t(removed.size())));
  }

  void OnUserAudioOn(uint32_t user) override { Line("OnUserAudioOn " + S(user)); }
  void OnUserAudioOff(uint32_t user) override { Line("OnUserAudioOff " + S(user)); }
  void OnUserAudioWait(uint32_t user) override { Line("OnUserAudioWait " + S(user)); }
  void OnRecvAudioParam(uint32_t src, const meetingcore::RemoteAudioParam& p) override {
    // The whole record is kept, not just the two volumes printed below, because aset sends the
    // other fields back with it. A newer report from the same member replaces the older one.
    reported[src] = p.param;
    Line("OnRecvAudioParam " + S(src) + " capture " + Names(p.lsCapDevice) + " playback " + Names(p.lsPlayDevice) +
         " capvol " + S(p.param.nCapVolume) + " playvol " + S(p.param.nPlayVolume));
  }
  // Leaves reported alone, so a setting that arrives here does not become the base for a later
  // aset.
  void OnSetAudioParam(uint32_t src, const meetingcore::AudioParam& p) override {
    Line("OnSetAudioParam " + S(src) + " capvol " + S(p.nCapVolume) + " playvol " + S(p.nPlayVolume));
  }
  void OnCapDeviceChange(const std::list<std::wstring>& added, const std::list<std::wstring>& removed) override {
    Line("OnCapDeviceChange added " + Names(added) + " removed " + Names(removed));
  }
  void OnPlayDeviceChange(const std::list<std::wstring>& added, const std::list<std::wstring>& removed) override {
    Line("OnPlayDeviceChange added " + Names(added) + " removed " + Names(removed));
  }
  void OnRecordPausedNoPlayDevice() override { Line("OnRecordPausedNoPlayDevice"); }
  void OnPlayingResult(int32_t result) override { Line("OnPlayingResult " + S(result)); }
  void OnHowlChanged(uint32_t result) override { Line("OnHowlChanged " + S(result)); }

  meetingcore::MeetingRoom::MeetingVideoShare* video = nullptr;
  meetingcore::MeetingRoom::MeetingAudioShare* audio = nullptr;
  // The last audio parameters each member reported: a setting changes only the volumes.
  std::map<uint32_t, meetingcore::AudioParam> reported;
};

RoomAVCommands::RoomAVCommands(meetingcore::MeetingRoom* room, RoomAudio* audio, RoomCamera* camera)
    : m_room(room), m_audio(audio), m_camera(camera), m_printers(std::make_unique<Printers>()) {
  // The cast gives null for an absent action as well as for one of another type. Registration is
  // then skipped, and the operations that need that action end with *done false.
  m_printers->video = dynamic_cast<meetingcore::MeetingRoom::MeetingVideoShare*>(room->GetAction(16));
  m_printers->audio = dynamic_cast<meetingcore::MeetingRoom::MeetingAudioShare*>(room->GetAction(15));
  if (m_printers->video) m_printers->video->AddNotify(m_printers.get());
  if (m_printers->audio) m_printers->audio->AddNotify(m_printers.get());
}

// The body runs before m_printers is destroyed, so the actions drop the observer while it still
// exists. They are looked up anew, so an action the room no longer returns is not touched.
RoomAVCommands::~RoomAVCommands() {
  auto* video = dynamic_cast<meetingcore::MeetingRoom::MeetingVideoShare*>(m_room->GetAction(16));
  auto* audio = dynamic_cast<meetingcore::MeetingRoom::MeetingAudioShare*>(m_room->GetAction(15));
  if (video) video->RemoveNotify(m_printers.get());
  if (audio) audio->RemoveNotify(m_printers.get());
}

// An unknown name returns false and leaves *done as it was. A known one returns true even when its
// arguments are bad or the action is missing, and *done carries that failure.
bool RoomAVCommands::Run(const std::string& op, std::istream& in, bool* done) {
  auto* video = dynamic_cast<meetingcore::MeetingRoom::MeetingVideoShare*>(m_room->GetAction(16));
  auto* audio = dynamic_cast<meetingcore::MeetingRoom::MeetingAudioShare*>(m_room->GetAction(15));
  meetingcore::MeetingDataContainer* data = m_room->GetObj();
  meetingcore::MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  // Without a user manager the local id falls back to 0.
  const uint32_t self = users ? users->GetLocalUserID() : 0;
  // Numbers are read as long, wider than the fields they end up in, so that sign and range can be
  // tested before the casts.
  long user = 0, a = 0, b = 0, c = 0, d = 0;
  if (op == "vquery") {
    *done = video && bool(in >> user) && user > 0 && video->QueryVideoParam(self, uint32_t(user));
  } else if (op == "vset") {
    meetingcore::VideoParam param;
    *done = video && bool(in >> user >> a >> b >> c >> d) && user > 0;
    // The camera is optional, and a missing or unreadable number means 0. "vset 5 640 360 15
    // 500000" addresses camera 0, and a further 1 at the end selects camera 1. It is read only
    // after the five required numbers were accepted.
    long camera = 0;
    if (*done && !(in >> camera)) camera = 0;
    if (!*done) return true;
    param.nWidth = int32_t(a);
    param.nHeight = int32_t(b);
    param.nFrameRate = int32_t(c);
    param.nBitrate = int32_t(d);
    param.nCapDevId = int32_t(camera);
    *done = video->SetVideoParam(self, uint32_t(user), param, true);
  } else if (op == "aquery") {
    *done = audio && bool(in >> user) && user > 0 && audio->QueryUserAudioParam(self, uint32_t(user));
  } else if (op == "aset") {
    *done = audio && bool(in >> user >> a >> b) && user > 0;
    if (!*done) return true;
    // A copy, so the stored record changes only when the member reports again. A member who has
    // not reported yet gets a default entry here, and the fields other than the volumes then hold
    // the defaults of AudioParam.
    meetingcore::AudioParam param = m_printers->reported[uint32_t(user)];
    param.nCapVolume = int32_t(a);
    param.nPlayVolume = int32_t(b);
    *done = audio->SetAudioParam(self, uint32_t(user), param);
  } else if (op == "broad-video") {
    *done = video && bool(in >> a >> b) && a >= 0 && a <= 255 && (b == 0 || b == 1);
    // The range test has already run, so the uint8_t casts below cannot wrap 256 to 0.
    if (!*done) return true;
    if (b == 1) video->BroadUserVideo(self, uint8_t(a), true);
    else video->StopBroadUserVideo(self, uint8_t(a));
    // Confirms that the call was made; neither branch looks at an outcome.
    Line("broad-video " + S(a) + " " + S(b));
  } else if (op == "broad-audio") {
    *done = audio && bool(in >> a) && (a == 0 || a == 1);
    if (!*done) return true;
    if (a == 1) audio->BroadUserAudio(self, true);
    else audio->StopBroadUserAudio(self);
    Line("broad-audio " + S(a));
  } else if (op == "poll") {
    *done = video && Poll(in);
  } else if (op == "poll-list") {
    // The word is checked against both choices before it is reduced to a bool; otherwise a
    // misspelt "server" would query the local plans.
    std::string where;
    *done = video && bool(in >> where) && (where == "server" || where == "local") &&
            video->QueryVideoPollingList(where == "server");
  } else if (op == "camera-add" || op == "camera-remove" || op == "mic-add" || op == "speaker-add" ||
             op == "speaker-remove") {
    *done = Plug(op, in);
  } else {
    return false;
  }
  return true;
}

// Run calls this only when the video action exists, which is why the pointer is used below without
// a test.
bool RoomAVCommands::Poll(std::istream& in) {
  auto* video = dynamic_cast<meetingcore::MeetingRoom::MeetingVideoShare*>(m_room->GetAction(16));
  std::string where, ids;
  long op = 0, id = 0, interval = 0;
  meetingcore::VideoPollingParam plan;
  // ParseIds stands last in the chain, so the user list is filled once everything else is valid.
  // The id limit of 255 matches the byte it is stored in.
  if (!(in >> where >> op >> id >> interval >> ids) || (where != "server" && where != "local") || op < 1 || op > 3 ||
      id < 0 || id > 255 || interval < 0 || !ParseIds(ids, &plan.lsUserID))
    return false;
  plan.bPollingID = uint8_t(id);
  // The place travels as a number. "poll server 1 3 10 7,9" becomes operation 1 on a plan with
  // type 1, id 3, interval 10 and users 7 and 9.
  plan.nType = where == "server" ? 1 : 0;
  plan.bStatus = 2;
  plan.dwInterval = uint32_t(interval);
  const bool ok = video->OperateVideoPolling(int32_t(op), plan);
  if (ok) Line("poll " + where + " " + S(op) + " " + S(id));
  return ok;
}

// Fails on an empty name, on a missing virtual device object, and when that object refuses the
// change.
bool RoomAVCommands::Plug(const std::string& op, std::istream& in) {
  std::string name;
  // Takes the rest of the line, so a name with spaces such as "Desk Mic" stays whole. With nothing
  // left, getline fails and the name remains empty.
  std::getline(in >> std::ws, name);
  if (name.empty()) return false;
  // rfind with position 0 is a prefix test; the result picks the kind of device announced below.
  const bool camera = op.rfind("camera", 0) == 0;
  bool changed = false;
  if (op == "camera-add") changed = m_camera && m_camera->AddCamera(name);
  else if (op == "camera-remove") changed = m_camera && m_camera->RemoveCamera(name);
  else if (op == "mic-add") changed = m_audio && m_audio->AddMicrophone(name);
  else if (op == "speaker-add") changed = m_audio && m_audio->AddSpeaker(name);
  else if (op == "speaker-remove") changed = m_audio && m_audio->RemoveSpeaker(name);
  // Without a change there is nothing to look for, so the device layer is not asked.
  if (!changed) return false;
  // The device layer looks as the shell's device-change timer has it do.
  meetingcore::KQApplication::GetInstance()->Component().OnDeviceChanged(nullptr, camera ? 1 : 0);
  // Printed after the look, so notifications raised inside that call appear before this line.
  Line(op + " " + name);
  return true;
}

}  // namespace kqcore
