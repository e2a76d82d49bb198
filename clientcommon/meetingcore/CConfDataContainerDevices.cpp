// The container's side of remote device parameters: reads and stores go to config.xml
// under the configuration lock (MakeLoginDomain's worker reads it too).
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"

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

void CConfDataContainer::ApplyAudioParam(const AudioParam& param, uint32_t /*srcUserId*/) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->SetAudioParam(param);
}

void CConfDataContainer::SetVideoParam(const VideoParam& param, uint32_t /*srcUserId*/) {
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->WriteVideoParam(param, uint8_t(param.nCapDevIndex));
}

void CConfDataContainer::SetNetworkParam(const NetworkParam& network) {
  m_netParamCache = network;
  std::lock_guard<std::mutex> hold(m_configLock);
  if (m_pConfConfig) m_pConfConfig->SetNetworkParam(network);
}

void CConfDataContainer::WriteAVMixOSDParam(const AVMixOSDParam& osd) { m_avMixOsd = osd; }
