#pragma once
// A meeting room for the meeting window's tests, without a server. The participants of a
// table sit in the data container's user manager, so ConfDataContainerAdaptor and
// UserMgrAdaptor answer them; the room's role table stands behind the real permission
// helpers (RolePermissionManager). What the window sends goes to recording stand-ins,
// all into one ComponentTrace, a call a line:
//   "Room.UserAudioState(4002,1,2)"      the in-meeting action (MainActionRecorder.h)
//   "AudioDevice.SetCapVolume(40)"       the audio device (FakeRoomDevices.h)
//   "MultiAVMP.StartRecvMedia(...)"      the media processor (FakeComponents.h)
//   "Render.AddRender2(...)"             the remote render manager
//   "Recorder.StartRecord()"             the local recorder
// Delegate calls are played from a table of lines in RecordingMainNotify's format
// ("OnUserEnter(4003)", MainNotifyReplay.h) through the in-meeting adaptor's own notify.
//
// Threads: main thread only. One room at a time: its container is the process's while it
// lives (the one registered before comes back after).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CAvDataContainer.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/MainActionRecorder.h"
#include "tests/support/StateCallbackRecorders.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/bridges/notifies/MeetingRoomStateDelegate.h"

class IConfMainNotify;
class RolePermissionEngine;

namespace testsupport {

struct ScriptedParticipant {
  uint32_t id = 0;
  std::string name;
  std::string role = "attendee";
  uint8_t right = 1;  // 3: the chair
  uint8_t dataState = 0;
  int32_t terminalType = 1;  // 16: a terminal whose screen share the window hosts
  std::vector<uint8_t> openCameras;  // media ids of its video channels, each in state 2
  uint8_t manager = 0;               // 2: a host (administrator)
  uint8_t dataSharer = 0;            // 2: the data sharer
};

// Role code -> the names of its permissions.
using ScriptedRoles = std::map<std::string, std::set<std::string>>;

class ScriptedMeetingRoom {
 public:
  // The first participant is the local user.
  ScriptedMeetingRoom(const std::vector<ScriptedParticipant>& participants, const ScriptedRoles& roles);
  ~ScriptedMeetingRoom();
  ScriptedMeetingRoom(const ScriptedMeetingRoom&) = delete;
  ScriptedMeetingRoom& operator=(const ScriptedMeetingRoom&) = delete;

  // A participant entering later (the user manager's record only: play its OnUserEnter).
  void AddParticipant(const ScriptedParticipant& participant);
  // A further video channel of a participant, in state 1: asked for, not broadcast.
  void AddRequestedCamera(uint32_t userId, uint8_t mediaId);
  // The in-meeting adaptor with `window` as its delegate, its meeting started over the
  // recording action. The caller owns it; the room exits the meeting if it still lives.
  std::shared_ptr<MeetingRoomStateAdaptor> Enter(const std::shared_ptr<MeetingRoomStateDelegate>& window);
  // Plays the lines into the notify of the adaptor Enter made, in order; false at the
  // first line not played (its text in *failed). Lines after the adaptor went are dropped,
  // as the core drops them. "OnUserEnter(id)" and "OnUserOnline(id)" of a participant of
  // the room carry its whole record, as the core sends it.
  bool Play(const std::vector<std::string>& lines, std::string* failed = nullptr);
  // That notify, for the calls a line cannot carry (chat messages, file replies); null
  // before the meeting started and after the adaptor went.
  IConfMainNotify* Notify();

  // A data-container adaptor over the room's container, with its participant-table adaptor.
  // While the room lives, the shared adaptor (ConfDataContainerAdaptor::getInstance, over
  // the process's own container) answers participants from the room's table too.
  std::shared_ptr<ConfDataContainerAdaptor> DataContainer();
  // Adaptors over the recording devices.
  std::unique_ptr<AudioDeviceAdaptor> Audio() { return std::make_unique<AudioDeviceAdaptor>(&m_audio); }
  std::unique_ptr<MultiAVMPAdaptor> MultiAV() { return std::make_unique<MultiAVMPAdaptor>(&m_multiAV); }
  std::unique_ptr<VideoRenderManagerAdaptor> RemoteRender();
  // The recording render manager as both the local (one per camera) and the remote one.
  VideoRenderManagerAdaptor::Managers RenderManagers();
  FakeVideoDevice& render() { return m_render; }
  std::shared_ptr<ConfRecorderAdaptor> Recorder();

  std::vector<std::string> Calls() const { return m_trace.Calls(); }
  void ClearCalls() { m_trace.Clear(); }
  // The trace itself, for fakes of the window's neighbours whose calls belong in order.
  ComponentTrace& trace() { return m_trace; }
  CConfDataContainer& container() { return m_container; }

 private:
  class TracedRecorder;
  // A participant's enter or online line sent with the room's record; false for another line.
  bool PlayParticipant(const std::string& line, IConfMainNotify& notify);
  // The room's container registers itself as the process's; the one registered before
  // (a test program's own core) is registered again once the room's is gone.
  struct RegisteredBefore {
    // Asked first: making the shared adaptor registers the process's own container.
    ConfDataContainerAdaptor* shared = ConfDataContainerAdaptor::getInstance();
    std::shared_ptr<UserMgrAdaptor> sharedUsers = shared->userMgr;
    IConfDataContainer* container = IConfDataContainer::GetInstance();
    CConfDataContainer* devicesContainer = CAvDataContainer::GetInstance()->GetConfDataContainer();
    ~RegisteredBefore() {
      IConfDataContainer::SetInstance(container);
      CAvDataContainer::GetInstance()->SetConfDataContainer(devicesContainer);
    }
  };

  // Before the container: its meeting state's action records into them to its end.
  ComponentTrace m_trace;
  CallRecord m_lifecycle;  // the action's own steps, not the window's
  RecordingMainAction m_requests;
  FakeAudioDevice m_audio;
  FakeMultiAVMP m_multiAV;
  FakeVideoDevice m_render;
  std::unique_ptr<TracedRecorder> m_recorder;
  RegisteredBefore m_registeredBefore;
  CConfDataContainer m_container;
  RolePermissionEngine* m_engine = nullptr;  // the container's while the room lives
  std::weak_ptr<MeetingRoomStateAdaptor> m_adaptor;
};

}  // namespace testsupport
