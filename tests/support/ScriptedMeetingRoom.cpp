/*
 * Builds a meeting room out of real client state objects and fake devices, so window code can be
 * tested without a server. The constructor fills the container with participants, roles and fakes,
 * and Enter connects a window's delegate to it through the state adaptor. Play then feeds scripted
 * notifications to the callback that the main room state holds at that moment. Requests, device
 * calls and recorder calls go into one trace, which keeps their order relative to each other. Some
 * of the objects used are process-wide, so the destructor has to put them back for the next test.
 */
#include "tests/support/ScriptedMeetingRoom.h"

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/main_loop.h"
#include "tests/support/MainNotifyReplay.h"
#include "ui/bridges/permissions/RolePermissionManager.h"

namespace testsupport {

// The local recorder: traces each operation; a recording runs from StartRecord to
// StopRecord.
class ScriptedMeetingRoom::TracedRecorder final : public IConfRecorder {
 public:
  explicit TracedRecorder(ComponentTrace& trace) : m_trace(trace) {}
  int32_t StartRecord() override {
    Add("StartRecord()");
    // The states used here are 0 for no recording, 1 for paused and 2 for recording.
    m_state = 2;
    return 1;  // recording, as a recorder that started answers
  }
  void StopRecord() override {
    Add("StopRecord()");
    m_state = 0;
  }
  void PauseRecord() override {
    Add("PauseRecord()");
    // A pause outside a recording is traced but leaves the state alone; ResumeRecord likewise acts
    // only on a paused one.
    if (m_state == 2) m_state = 1;
  }
  void ResumeRecord() override {
    Add("ResumeRecord()");
    if (m_state == 1) m_state = 2;
  }
  uint32_t GetRecordState() override { return m_state; }
  void Reserved1() override {}
  void SetLocalAudioState(bool on) override { Add(std::string("SetLocalAudioState(") + (on ? "1" : "0") + ")"); }
  void Reserved2() override {}
  bool UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add, uint32_t) override {
    // User 5, type 1, id 2, added, is traced as "Recorder.UpdateRecordStream(5,1,2,1)". The last
    // argument is left out of the trace.
    Add("UpdateRecordStream(" + std::to_string(userId) + "," + std::to_string(mediaType) + "," +
        std::to_string(mediaId) + "," + (add ? "1" : "0") + ")");
    return true;
  }
  std::string GetRecordFilePath() override { return std::string(); }
  uint64_t GetRecordTime() override { return 0; }
  void SetMixFlag(bool) override {}

 private:
  void Add(const std::string& call) { m_trace.Add("Recorder." + call); }
  ComponentTrace& m_trace;
  uint32_t m_state = 0;
};

namespace {

// The meeting state's action: its requests are the room's recording action.
class ScriptedMeetingAction final : public RecordingAction<IMeetingRoomAction> {
 public:
  ScriptedMeetingAction(CallRecord& record, IConfMainAction& requests)
      : RecordingAction(record, "MeetingRoomAction"), m_requests(requests) {}
  IConfMainAction* GetConfMainAction() override { return &m_requests; }

 private:
  IConfMainAction& m_requests;
};

// Callers pass state 2 for a participant's open camera and 1 for a requested one.
VideoChannel ScriptedCamera(uint8_t mediaId, uint8_t state) {
  VideoChannel channel;
  channel.bID = mediaId;
  channel.bState = state;
  channel.bHasVideo = 1;
  return channel;
}

}  // namespace

ScriptedMeetingRoom::ScriptedMeetingRoom(const std::vector<ScriptedParticipant>& participants,
                                         const ScriptedRoles& roles)
    : m_requests([this](const std::string& line) { m_trace.Add("Room." + line); }),
      m_render("Render"),
      m_recorder(std::make_unique<TracedRecorder>(m_trace)) {
  for (FakeComponentBase* device : {static_cast<FakeComponentBase*>(&m_audio),
                                    static_cast<FakeComponentBase*>(&m_multiAV), static_cast<FakeComponentBase*>(&m_render)})
    device->SetTrace(&m_trace);
  // The container only borrows these members; the destructor clears both pointers.
  m_container.m_pMultiAVMP = &m_multiAV;
  m_container.m_pRemoteVideoRenderMgr = &m_render;
  m_container.GetConfStateController()->Actions().meetingRoom = [this] {
    return std::make_unique<ScriptedMeetingAction>(m_lifecycle, m_requests);
  };

  for (const ScriptedParticipant& participant : participants) AddParticipant(participant);
  // The first participant is the local user, and both the user manager and the container are told
  // so. With an empty list neither id is set.
  if (!participants.empty()) {
    m_container.m_userMgr.SetLocalUserID(participants.front().id);
    m_container.SetLocalUserID(participants.front().id);
  }

  RolePermissionEngine::InitRolePermissionStringTable();
  m_engine = new RolePermissionEngine;
  m_engine->Init(&m_container);
  auto table = std::make_shared<RoleList>();
  // Each role becomes one code with its permissions; the permission map passed beside the table is
  // empty.
  for (const auto& [code, permissions] : roles) table->push_back(RoleInfo{code, permissions});
  m_engine->UpdateInitCompleted(table, std::make_shared<RolePermissionMap>());
  m_container.m_pRolePermissionEngine = m_engine;
  RolePermissionManager::shared().resetAdaptor();
  // Window code asks the shared adaptor for participants.
  m_registeredBefore.shared->userMgr = UserMgrAdaptor::initWithUserMgr(&m_container.m_userMgr);
}

// Order matters here. The adaptor leaves and the main loop runs dry while the container, engine
// and fakes still exist, so work already queued finds them. Only then are the shared user manager
// restored, the permission manager reset and the engine deleted.
ScriptedMeetingRoom::~ScriptedMeetingRoom() {
  // The room keeps only a weak reference, so nothing is left to exit when Enter was not called or
  // the adaptor is already gone.
  if (auto adaptor = m_adaptor.lock()) adaptor->exitMeetingRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  m_registeredBefore.shared->userMgr = m_registeredBefore.sharedUsers;
  RolePermissionManager::shared().reset();
  // Cleared before the delete so that the container does not point at a freed engine.
  m_container.m_pRolePermissionEngine = nullptr;
  delete m_engine;
  RolePermissionManager::shared().resetAdaptor();
  m_container.m_pMultiAVMP = nullptr;
  m_container.m_pRemoteVideoRenderMgr = nullptr;
  for (FakeComponentBase* device : {static_cast<FakeComponentBase*>(&m_audio),
                                    static_cast<FakeComponentBase*>(&m_multiAV), static_cast<FakeComponentBase*>(&m_render)})
    device->SetTrace(nullptr);
}

std::shared_ptr<MeetingRoomStateAdaptor> ScriptedMeetingRoom::Enter(
    const std::shared_ptr<MeetingRoomStateDelegate>& window) {
  // The cast gives null when the window's delegate is not also an NSObject.
  auto adaptor = initWithUICallback<MeetingRoomStateAdaptor>(std::dynamic_pointer_cast<NSObject>(window));
  adaptor->startMeetingRoom();
  // Lets the work queued by startMeetingRoom finish, so the caller gets a room that has been
  // entered.
  platform::ProcessMainLoop().RunUntilIdle();
  // The caller must keep the returned adaptor, as this reference does not hold it alive.
  m_adaptor = adaptor;
  return adaptor;
}

IConfMainNotify* ScriptedMeetingRoom::Notify() {
  auto* state = static_cast<MainRoomConfState*>(m_container.GetConfStateController()->GetConfState(CONF_STATE_MAIN_ROOM));
  return state ? state->GetUICallback() : nullptr;
}

// False means either that the line is another kind of event or that its id is malformed or names
// no participant; Play then offers the line to the general replay.
bool ScriptedMeetingRoom::PlayParticipant(const std::string& line, IConfMainNotify& notify) {
  for (const char* event : {"OnUserEnter(", "OnUserOnline("}) {
    const std::string prefix = event;
    // An empty line fails the prefix test first, so back() is not called on it.
    if (line.rfind(prefix, 0) != 0 || line.back() != ')') continue;
    const std::string id = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // The limit of ten digits keeps stoul within range where unsigned long has 64 bits; 9999999999
    // passes here and is refused by the UINT32_MAX test below.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 10) return false;
    // A number past 32 bits is no participant's id: it is not wrapped onto one.
    const unsigned long value = std::stoul(id);
    RoomUserInfo user;
    if (value > UINT32_MAX || !m_container.m_userMgr.GetUser(uint32_t(value), &user)) return false;
    if (prefix == "OnUserEnter(")
      notify.OnUserEnter(&user);
    else
      notify.OnUserOnline(&user);
    return true;
  }
  return false;
}

bool ScriptedMeetingRoom::Play(const std::vector<std::string>& lines, std::string* failed) {
  for (const std::string& line : lines) {
    // Asked again for each line: a call may release the adaptor and its notify.
    IConfMainNotify* notify = Notify();
    // Lines met while there is no notify are skipped and do not count as failures. Otherwise the
    // first line that nobody takes ends the replay, with the earlier ones already delivered.
    if (notify && !PlayParticipant(line, *notify) && !ReplayMainNotifyLine(line, *notify)) {
      if (failed) *failed = line;
      return false;
    }
  }
  return true;
}

void ScriptedMeetingRoom::AddParticipant(const ScriptedParticipant& participant) {
  RoomUserInfo user;
  user.dwUserID = participant.id;
  user.strUserName = user.strNickName = participant.name;
  user.strRole = participant.role;
  user.bUserRight = participant.right;
  user.bManager = participant.manager;
  user.bDataState = participant.dataState;
  user.bDataSharer = participant.dataSharer;
  user.TerminalType = participant.terminalType;
  for (uint8_t camera : participant.openCameras) user.vclMgr.AddChannel(ScriptedCamera(camera, 2));
  m_container.m_userMgr.AddUser(user);
}

void ScriptedMeetingRoom::AddRequestedCamera(uint32_t userId, uint8_t mediaId) {
  // An unknown user id is ignored.
  if (RoomUserInfo* user = m_container.m_userMgr.GetUser(userId)) user->vclMgr.AddChannel(ScriptedCamera(mediaId, 1));
}

// Remote and local video both go to the one fake renderer, whatever index is asked for. The
// functions capture this room, so it must outlive the adaptors built from them.
VideoRenderManagerAdaptor::Managers ScriptedMeetingRoom::RenderManagers() {
  VideoRenderManagerAdaptor::Managers managers;
  managers.remote = [this]() -> IVideoRenderManager* { return &m_render; };
  managers.local = [this](int32_t) -> IVideoRenderManager* { return &m_render; };
  managers.localPerIndex = [] { return true; };
  return managers;
}

std::unique_ptr<VideoRenderManagerAdaptor> ScriptedMeetingRoom::RemoteRender() {
  return VideoRenderManagerAdaptor::initForRemoteRenderManager(RenderManagers());
}

std::shared_ptr<ConfDataContainerAdaptor> ScriptedMeetingRoom::DataContainer() {
  // Each call makes a new adaptor over the same container, so all of them see the same
  // participants.
  auto adaptor = std::make_shared<ConfDataContainerAdaptor>(&m_container);
  adaptor->userMgr = UserMgrAdaptor::initWithUserMgr(&m_container.m_userMgr);
  return adaptor;
}

std::shared_ptr<ConfRecorderAdaptor> ScriptedMeetingRoom::Recorder() {
  // The adaptor gets a plain pointer to the recorder, which the room still owns.
  return std::make_shared<ConfRecorderAdaptor>(m_recorder.get(), m_container.GetConfConfig());
}

}  // namespace testsupport
