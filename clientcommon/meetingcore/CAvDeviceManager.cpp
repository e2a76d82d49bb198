/*
 * Starts, reconfigures and stops the client's audio and video devices, and keeps four places in
 * step: the device store, the stored parameters, the participant table and the multi-AV component.
 * A call typically fetches the bound container, reads the old record, changes the device, then
 * writes the outcome back and, where needed, to the room. Audio devices are matched by name before
 * a stored index is used, and received audio is tracked through the source id in the participant's
 * record. Video devices must exist in the store before they can be registered as multi-AV sources.
 */
#include "clientcommon/meetingcore/CAvDeviceManager.h"

#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "base/charset.h"
#include "clientcommon/meetingcore/AudioEnergy.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"

namespace {

// The media type argument of the multi-AV calls below, which address a source by this type
// together with an id written as text.
constexpr uint8_t kMediaAudio = 1;
constexpr uint8_t kMediaVideo = 2;

// Asked for anew on each call, because the store can be bound to a container or to none; callers
// must therefore check for null.
CConfDataContainer* BoundContainer() { return CAvDataContainer::GetInstance()->GetConfDataContainer(); }

bool HasConfig(CConfDataContainer* container) { return container && container->GetConfConfig(); }

std::string IdText(int64_t id) { return std::to_string(id); }

// The index and name of one direction resolved against the present devices.
void ResolveAudioDevice(CConfDataContainer* container, AudioParam* param, bool capture) {
  CAvDataContainer* store = CAvDataContainer::GetInstance();
  const int32_t count = store->GetAudioDeviceCount(capture);
  // With no device present the record stays as it is, so the stored name can still match once the
  // device is back.
  if (count <= 0) return;
  std::string& name = capture ? param->strLastCapDevName : param->strLastPlayDevName;
  int32_t& index = capture ? param->nCapDevIndex : param->nPlayDevIndex;
  if (!name.empty()) {
    // The name decides, not the index, since positions shift as devices come and go: a device
    // stored at index 2 and now found at 0 gets index 0.
    const int32_t found = store->FindAudioDeviceIndex(name, capture);
    if (found >= 0) {
      index = found;
      return;
    }
    // The named device is gone. Clearing the name keeps it from standing beside the index of
    // another device if the name lookup below gives nothing.
    name.clear();
  }
  int32_t preferred =
      container->GetPriorityDeviceIndex(capture ? DevPriorList::kMicrophone : DevPriorList::kSpeaker);
  // A preference outside the present list falls back to the first device: with two devices, a
  // preferred index of 5 or -1 becomes 0.
  if (preferred < 0 || preferred >= count) preferred = 0;
  index = preferred;
  store->GetAudioDeviceName(preferred, &name, capture);
}

}  // namespace

CAvDeviceManager* CAvDeviceManager::GetInstance() {
  static CAvDeviceManager manager;
  return &manager;
}

bool CAvDeviceManager::ResolveAudioDeviceIndex(AudioParam* param) {
  CConfDataContainer* container = BoundContainer();
  if (!HasConfig(container) || !param) return false;
  container->ReadAudioParam(param);
  ResolveAudioDevice(container, param, false);
  ResolveAudioDevice(container, param, true);
  return true;
}

// Works on a local copy and stores it only after both directions are resolved, so a failed resolve
// leaves the stored record alone.
bool CAvDeviceManager::UpdateAudioDeviceIndex() {
  AudioParam param;
  if (!ResolveAudioDeviceIndex(&param)) return false;
  BoundContainer()->StoreAudioParam(param);
  return true;
}

bool CAvDeviceManager::StartAudioCapture() {
  CConfDataContainer* container = BoundContainer();
  if (!container) return false;
  AudioParam param;
  container->ReadAudioParam(&param);
  // A negative index means no device is chosen. That counts as success, so false is left for a
  // missing container or a device that would not start.
  if (param.nCapDevIndex < 0) return true;
  if (Store()->StartCapture(param.nCapDevIndex) < 0) {
    meetingcore::CoreLog("CAvDeviceManager::StartAudioCapture %d Failed.\n", param.nCapDevIndex);
    return false;
  }
  return true;
}

bool CAvDeviceManager::StartAudioPlayer() {
  CConfDataContainer* container = BoundContainer();
  if (!container) return false;
  AudioParam param;
  container->ReadAudioParam(&param);
  if (param.nPlayDevIndex < 0) return true;
  if (Store()->StartPlay(param.nPlayDevIndex) < 0) {
    meetingcore::CoreLog("CAvDeviceManager::StartAudioPlayer %d Failed.\n", param.nPlayDevIndex);
    return false;
  }
  return true;
}

// Playback is handled first, then capture, each compared with the stored record so that an
// unchanged device is not restarted. The caller's param is updated with the indexes and names
// finally used. A device that fails to start does not end the call: the parameters are still
// applied and stored, and the failure shows in m_dwErrorCode.
bool CAvDeviceManager::ApplyAudioParam(AudioParam& param, bool mapFlag) {
  CConfDataContainer* container = BoundContainer();
  if (!container) return false;
  // Reset first, so that the code afterwards tells of this call only. If both directions fail, the
  // capture code is the one that remains.
  container->m_dwErrorCode = 0;
  if (!HasConfig(container)) return false;
  CAvDataContainer* store = Store();
  AudioParam old;
  container->ReadAudioParam(&old);
  RoomUserInfo local;
  const bool hasLocal = container->m_userMgr.GetLocalUser(&local);

  if (mapFlag && param.nPlayDevIndex < 0) {
    param.nPlayDevIndex = old.nPlayDevIndex;
    param.strLastPlayDevName = old.strLastPlayDevName;
  }
  std::string name;
  if (store->GetAudioDeviceName(param.nPlayDevIndex, &name, false)) {
    param.strLastPlayDevName = name;
    // The name is compared as well as the index: if index 1 now belongs to another device, the
    // index alone would look unchanged and the new device would not be started.
    if (param.nPlayDevIndex != old.nPlayDevIndex || name != old.strLastPlayDevName) {
      const HRESULT result = store->StartPlay(param.nPlayDevIndex);
      if (result < 0) {
        meetingcore::CoreLog("StartPlay Failed:%d！[%s] [%d] \n", int(result), name.c_str(), param.nPlayDevIndex);
        container->m_dwErrorCode = kAudioPlayFailed;
      }
    }
  }

  if (mapFlag && param.nCapDevIndex < 0) {
    param.nCapDevIndex = old.nCapDevIndex;
    param.strLastCapDevName = old.strLastCapDevName;
  }
  name.clear();
  if (store->GetAudioDeviceName(param.nCapDevIndex, &name, true)) {
    param.strLastCapDevName = name;
    if (param.nCapDevIndex != old.nCapDevIndex || name != old.strLastCapDevName) {
      const HRESULT result = store->StartCapture(param.nCapDevIndex);
      if (result < 0) {
        meetingcore::CoreLog("StartCapture Failed:%d！[%s] [%d] \n", int(result), name.c_str(), param.nCapDevIndex);
        container->m_dwErrorCode = kAudioCaptureFailed;
      }
      // The capture outcome goes into the local participant's record and out to the room, on
      // failure too, so that others learn there is no audio.
      if (hasLocal) {
        local.audioChannel.nCapDevIndex = param.nCapDevIndex;
        local.audioChannel.bHasAudio = result >= 0 ? 1 : 0;
        container->m_userMgr.ModifyUser(local.dwUserID, local);
        // Operation 2 is set on a copy, which keeps it out of the record stored just above.
        AudioChannel sent = local.audioChannel;
        sent.nOperation = 2;
        container->GetConfMsgProcessor()->WriteUserAudioInfo(local.dwUserID, sent);
      }
    }
  }

  store->ApplyAudioDeviceParam(param, true);
  container->StoreAudioParam(param);
  return hasLocal && local.audioChannel.bHasAudio != 0;
}

// The new source id is written to the participant's record before reception starts;
// StopRecvUserAudio reads it there to know what to remove. The local user is refused, so one's own
// audio is not received back.
uint32_t CAvDeviceManager::StartRecvUserAudio(uint32_t userId) {
  CConfDataContainer* container = BoundContainer();
  IAudioDevice* audio = Store()->GetAudioDevice();
  if (!container || !container->m_pMultiAVMP || !audio || userId == container->m_userMgr.GetLocalUserID()) return 0;
  RoomUserInfo user;
  uint32_t sourceId = 0;
  if (container->m_userMgr.GetUser(userId, &user)) {
    // Already received: a second source would never be removed, as the user's record
    // keeps only the first.
    if (user.audioChannel.dwSourceID != 0) return user.audioChannel.dwSourceID;
    sourceId = audio->AddSource(1, nullptr);
    user.audioChannel.dwSourceID = sourceId;
    container->m_userMgr.ModifyUser(userId, user);
  }
  if (AudioEnergy* energy = container->GetAudioEnergy()) energy->AddUser(user);
  // Id 0 means that no source was made, so there is nothing to attach the participant's stream to.
  if (sourceId != 0)
    container->m_pMultiAVMP->StartRecvMediaDefault(IdText(userId).c_str(), kMediaAudio, "0", sourceId);
  return sourceId;
}

uint32_t CAvDeviceManager::StopRecvUserAudio(uint32_t userId) {
  CConfDataContainer* container = BoundContainer();
  if (!container) return 0;
  // Done before the checks below, so the participant leaves the energy measurement even when no
  // audio device or multi-AV component exists.
  if (AudioEnergy* energy = container->GetAudioEnergy()) energy->RemoveUser(userId);
  IAudioDevice* audio = Store()->GetAudioDevice();
  RoomUserInfo user;
  if (!container->m_pMultiAVMP || !audio || userId == container->m_userMgr.GetLocalUserID() ||
      !container->m_userMgr.GetUser(userId, &user))
    return 0;
  const uint32_t sourceId = user.audioChannel.dwSourceID;
  if (sourceId == 0) return 0;
  audio->RemoveSource(sourceId);
  // ModifyUser keeps a stored source id; only the clearing operation sets it back to 0.
  container->m_userMgr.ResetAudioSourceID(userId);
  container->m_pMultiAVMP->StopRecvMedia(IdText(userId).c_str(), kMediaAudio, "0");
  return sourceId;
}

void CAvDeviceManager::CreateVideoComponent() {
  meetingcore::CoreLog("%s()\n", "CreateVideoComponent");
  InitVideoDevice(true);
}

// The order matters: registration walks the store's device list, which the creation step has to
// fill first.
void CAvDeviceManager::InitVideoDevice(bool refresh) {
  meetingcore::CoreLog("%s()\n", "InitVideoDevice");
  Store()->CreateVideoDeviceComponent(refresh);
  AddAllVideoDevicesToAVMP();
}

void CAvDeviceManager::ReleaseVideoComponent() {
  // Render managers go before the devices.
  Store()->ReleaseRenderManagers();
  Store()->ReleaseVideoDevices();
}

void CAvDeviceManager::AddVideoDeviceToAVMP(int32_t id, IVideoDevice* device) {
  CConfDataContainer* container = BoundContainer();
  if (!device || !HasConfig(container) || !container->m_pMultiAVMP) return;
  ClientConfig config;
  container->GetClientConfig(&config);
  // With video disabled in the client configuration the device stays in the store but is not
  // offered as a source.
  if (!config.config.bEnableVideo) return;
  const std::string text = IdText(id);
  if (container->m_pMultiAVMP->AddSourceDefault(kMediaVideo, text.c_str(), device) < 0) {
    meetingcore::CoreLog("add video device failed.\n");
    return;
  }
  // Reached only once the source has been added, since the setting is addressed by the same id.
  container->m_pMultiAVMP->EnableWinSizeAdaptive(kMediaVideo, text.c_str(), 1);
}

void CAvDeviceManager::AddAllVideoDevicesToAVMP() {
  CAvDataContainer* store = Store();
  for (int32_t i = 0; i < store->GetVideoDeviceCount(); ++i)
    AddVideoDeviceToAVMP(store->GetVideoDeviceID(i), store->GetVideoDeviceByIndex(i));
}

// Needs both a device with this id and a matching channel in the local participant's record. A
// camera that already has video is reconfigured in place, otherwise it is started. The parameters
// are stored even if that fails, and the result tells whether the camera has video afterwards.
bool CAvDeviceManager::ApplyVideoParam(const VideoParam& param, uint32_t userId) {
  if (userId != 0) {
    meetingcore::CoreLog("ApplyVideoParam UserID = %ld nIndex = %d Failed.\n", long(userId), param.nCapDevIndex);
    return false;
  }
  CConfDataContainer* container = BoundContainer();
  if (!HasConfig(container)) return false;
  RoomUserInfo local;
  if (!container->m_userMgr.GetLocalUser(&local)) return false;
  ClientConfig config;
  container->GetClientConfig(&config);
  const int32_t id = param.nCapDevIndex;
  const Video_Param deviceParam = MakeVideoDeviceParam(param, id, config.config);
  IVideoDevice* device = Store()->GetVideoDeviceByID(id);
  VideoChannel channel;
  if (!device || !local.vclMgr.GetChannel(uint32_t(id), &channel)) return false;

  // Remembered so that the participant table is written only when the capture state really
  // changes, for example from 0 to 1 after a successful start.
  const uint8_t hadVideo = channel.bHasVideo;
  channel.nCapDevIndex = param.nCapDevIndex;
  if (channel.bHasVideo) {
    if (SetVideoDeviceParamLogged(device, deviceParam) < 0) channel.bHasVideo = 0;
  } else if (device->StartCapture(&deviceParam) < 0) {
    meetingcore::CoreLog("Start Video Capture Device %d Failed.\n", id);
    container->m_dwErrorCode = kVideoCaptureFailed;
  } else {
    channel.bHasVideo = 1;
  }
  const std::string text = IdText(id);
  if (container->m_pMultiAVMP) container->m_pMultiAVMP->EnableWinSizeAdaptive(kMediaVideo, text.c_str(), 1);
  local.vclMgr.ModifyChannel(uint32_t(id), channel);
  if (channel.bHasVideo != hadVideo) container->m_userMgr.ModifyUser(local.dwUserID, local);

  container->StoreVideoParam(param, uint8_t(id));
  // Read, changed and written back as a whole, so the fields other than user and room keep their
  // saved values.
  UserLastConfigInfo last;
  container->GetConfConfig()->ReadUserLastConfigInfo(&last);
  last.UserID = local.dwUserID;
  RoomInfo room;
  container->GetRoomInfo(&room);
  last.RoomID = room.dwRoomID;
  container->GetConfConfig()->WriteUserLastConfigInfo(last);
  return channel.bHasVideo != 0;
}

bool CAvDeviceManager::SetVideoParam(const VideoParam& param, uint32_t userId) {
  CConfDataContainer* container = BoundContainer();
  if (!container) return false;
  ClientConfig config;
  container->GetClientConfig(&config);
  return ApplyVideoParam(param, userId);
}

// Keeps the one device object and gives it a new id, moving the channel, device map, render
// manager and multi-AV source from the old id to the new one. All refusals come before the first
// change, so a false result leaves everything as it was.
bool CAvDeviceManager::SwitchCamera(int32_t newId, bool tellRoom) {
  CAvDataContainer* store = Store();
  CConfDataContainer* container = BoundContainer();
  VideoCapDevInfo camera;
  if (!store->GetVideoDeviceInfo(newId, &camera) || !HasConfig(container)) return false;
  ClientConfig config;
  container->GetClientConfig(&config);
  IVideoDevice* device = store->GetVideoDeviceByIndex(0);
  if (config.config.bEnableMultiVideo || !device) return false;
  const int32_t oldId = store->GetVideoDeviceID(0);
  RoomUserInfo local;
  if (oldId == newId || !container->m_userMgr.GetLocalUser(&local)) return false;

  VideoChannel old;
  local.vclMgr.GetChannel(uint32_t(oldId), &old);
  // Starts as a copy of the old channel, so settings not named below carry over to the new camera.
  VideoChannel fresh = old;
  fresh.bID = uint8_t(newId);
  fresh.nOperation = 1;
  fresh.bHasVideo = 1;
  // Ends the name inside its array, so that the conversion cannot read past it.
  camera.szName[kVideoDeviceTextChars - 1] = L'\0';
  char name[CAvDataContainer::kNameBytes] = {};
  if (WBASELIB::WideToUtf8(camera.szName, name, sizeof name) != 0) name[sizeof name - 1] = '\0';
  fresh.strName = name;
  if (!tellRoom) {
    fresh.bState = 0;
    fresh.bRecvVideo = 0;
  }
  IConfMsgWriter* writer = container->GetConfMsgProcessor();
  if (tellRoom) {
    // The room hears of the old channel first: its state goes to 0 if it was on, then the channel
    // goes out with operation 3, and only then the new one with operation 1. The old state is sent
    // again below under the new id.
    if (old.bState != 0) writer->WriteUserVideoState(local.dwUserID, uint8_t(oldId), 0);
    VideoChannel gone = old;
    gone.nOperation = 3;
    writer->WriteUserVideoInfo(local.dwUserID, gone);
    writer->WriteUserVideoInfo(local.dwUserID, fresh);
  }
  local.vclMgr.RmvChannel(uint32_t(oldId));
  local.vclMgr.AddChannel(fresh);
  if (tellRoom) writer->WriteUserVideoState(local.dwUserID, uint8_t(newId), old.bState);
  container->m_userMgr.ModifyUser(local.dwUserID, local);
  // In a group room the main room keeps its own participant table. It gets the same channels,
  // otherwise the old camera would reappear there.
  RoomUserInfo mainLocal;
  if (container->IsInGroupRoom() && container->m_mainUserMgr.GetLocalUser(&mainLocal)) {
    mainLocal.vclMgr = local.vclMgr;
    container->m_mainUserMgr.ModifyUser(mainLocal.dwUserID, mainLocal);
  }

  // Fetched before the maps are cleared, as the old id leads nowhere afterwards.
  IVideoRenderManager* render = store->GetRenderManagerByID(oldId);
  store->ClearDeviceMaps();
  store->AddVideoDevice(newId, device);
  if (render) store->AddRenderManager(newId, render);
  // Read before the capture stops, so the new camera takes over the running parameters with only
  // the device index changed.
  Video_Param current;
  device->GetParam(&current);
  device->StopCapture();
  current.CapParam.nCapDevIndex = newId;
  SetVideoDeviceParamLogged(device, current);

  // The source is registered under its id, so the old entry is removed and the same device added
  // under the new one. When the room is told, AddVideoDeviceToAVMP also applies the video switch
  // and window size adaption.
  if (IMultiAVMP* avmp = container->m_pMultiAVMP) {
    avmp->RemoveSource(kMediaVideo, IdText(oldId).c_str());
    if (tellRoom)
      AddVideoDeviceToAVMP(newId, device);
    else
      avmp->AddSourceDefault(kMediaVideo, IdText(newId).c_str(), device);
  }
  return true;
}
