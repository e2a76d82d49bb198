// The container's device operations: reads and stores of the device parameters go to
// the configuration under its lock (MakeLoginDomain's worker reads it too); everything
// else forwards to the device store and the device manager.
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/VideoParamUtil.h"

namespace {

CAvDeviceManager* DeviceManager() { return CAvDeviceManager::GetInstance(); }
CAvDataContainer* DeviceStore() { return CAvDataContainer::GetInstance(); }

}  // namespace

void CConfDataContainer::ReadAudioParam(AudioParam* out) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig && out) m_pConfConfig->GetAudioParam(out);
}

void CConfDataContainer::ReadVideoParam(VideoParam* out, uint8_t index) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (!m_pConfConfig || !out || !m_pConfConfig->ReadVideoParam(out, index)) return;
  out->nCapDevIndex = index;
}

void CConfDataContainer::ReadCameraParam(CameraParam* out, uint8_t index) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig && out) m_pConfConfig->ReadCameraParam(out, index);
}

void CConfDataContainer::StoreAudioParam(const AudioParam& param) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->SetAudioParam(param);
}

void CConfDataContainer::StoreVideoParam(const VideoParam& param, uint8_t mediaId) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->WriteVideoParam(param, mediaId);
}

bool CConfDataContainer::ApplyAudioParam(const AudioParam& param, uint32_t flag) {
  AudioParam applied = param;
  return DeviceManager()->ApplyAudioParam(applied, flag != 0);
}

namespace {

VideoParam Oriented(const VideoParam& param, const ClientConfig& config) {
  VideoParam oriented = param;
  VideoParamUtil::CorrectVideoParamByOrientation(&oriented, config.bCameraVerticalMode != 0);
  return oriented;
}

}  // namespace

bool CConfDataContainer::ApplyVideoParam(const VideoParam& param, int32_t /*mediaId*/) {
  ClientConfig config;
  GetClientConfig(&config);
  return DeviceManager()->ApplyVideoParam(Oriented(param, config), 0);
}

bool CConfDataContainer::SetVideoParam(const VideoParam& param, uint32_t /*srcUserId*/) {
  ClientConfig config;
  GetClientConfig(&config);
  return DeviceManager()->SetVideoParam(Oriented(param, config), 0);
}

void CConfDataContainer::UpdateAudioDevice() {
  meetingcore::CoreLog("CConfDataContainer::UpdateAudioDevice.\n");
  DeviceManager()->LoadAudioDevice();
  DeviceManager()->UpdateAudioDeviceIndex();
}

void CConfDataContainer::StartAudioCapture() {
  meetingcore::CoreLog("CConfDataContainer::StartAudioCapture.\n");
  DeviceManager()->StartAudioCapture();
}

void CConfDataContainer::StartAudioPlayer() {
  meetingcore::CoreLog("CConfDataContainer::StartAudioPlayer.\n");
  DeviceManager()->StartAudioPlayer();
}

void CConfDataContainer::UpdateAudioDeviceParam() {
  meetingcore::CoreLog("CConfDataContainer::UpdateAudioDeviceParam.\n");
  if (!m_pConfConfig) return;
  AudioParam param;
  ReadAudioParam(&param);
  DeviceStore()->ApplyAudioDeviceParam(param, true);
}

IAudioDevice* CConfDataContainer::GetAudioDevice() { return DeviceStore()->GetAudioDevice(); }

IVideoDevice* CConfDataContainer::GetVideoDevice(int32_t index) { return DeviceManager()->GetVideoDevice(index); }

int32_t CConfDataContainer::GetVideoDeviceCount() { return DeviceManager()->GetVideoDeviceCount(); }

bool CConfDataContainer::SetVideoDeviceParam(int32_t index) { return DeviceManager()->SetVideoDeviceParam(index); }

void CConfDataContainer::StartRecvUserAudio(uint32_t userId) { DeviceManager()->StartRecvUserAudio(userId); }

void CConfDataContainer::StopRecvUserAudio(uint32_t userId) { DeviceManager()->StopRecvUserAudio(userId); }

IVideoRenderManager* CConfDataContainer::GetLocalRenderManager(int32_t index) {
  return DeviceManager()->GetLocalRenderManager(index);
}

void CConfDataContainer::EnableVideoDevices(bool enable) { DeviceManager()->EnableVideoDevices(enable); }

bool CConfDataContainer::ModifyDeviceMap(int32_t deviceId) { return DeviceManager()->ModifyDeviceMap(deviceId); }

bool CConfDataContainer::ModifyDefaultDevice(int32_t deviceId) { return DeviceManager()->ModifyDefaultDevice(deviceId); }

int32_t CConfDataContainer::GetPriorityDeviceIndex(int32_t kind) {
  if (kind == 1 || !m_pConfConfig) return -1;
  CAvDataContainer* store = DeviceStore();
  return m_devPriority.FindPreferred(kind, store->CaptureNames(), store->PlayNames(), store->Cameras());
}

void CConfDataContainer::ReleaseDeviceComponents() {
  DeviceStore()->ReleaseAudioComponent();
  if (m_pMultiAVMP) {
    m_pMultiAVMP->RemoveAllSources();
    m_pMultiAVMP->Release();
    m_pMultiAVMP = nullptr;
  }
  if (m_pRemoteVideoRenderMgr) m_pRemoteVideoRenderMgr->Release();
  m_pRemoteVideoRenderMgr = nullptr;
  if (m_pRemoteVncRenderMgr) m_pRemoteVncRenderMgr->Release();
  m_pRemoteVncRenderMgr = nullptr;
  DeviceManager()->ReleaseVideoComponent();
}

void CConfDataContainer::SetNetworkParam(const NetworkParam& network) {
  m_netParamCache = network;
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->SetNetworkParam(network);
}

void CConfDataContainer::WriteAVMixOSDParam(const AVMixOSDParam& osd) { m_avMixOsd = osd; }
