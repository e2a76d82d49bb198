#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"

void VideoChannelMgrAdaptor::setVideoChannelManager(std::unique_ptr<CVideoChannelManager> manager) {
  m_manager = std::move(manager);
}

std::string VideoChannelMgrAdaptor::description() const {
  if (!m_manager) return "VideoChannelMgrAdaptor(no manager)";
  return "VideoChannelMgrAdaptor(" + std::to_string(m_manager->GetChannelCount()) + " channels)";
}

bool VideoChannelMgrAdaptor::isRecvVideo(uint8_t mediaId) const { return m_manager && m_manager->IsRecvVideo(mediaId); }

bool VideoChannelMgrAdaptor::isRecvVideo() const { return m_manager && m_manager->IsRecvVideo(); }

void VideoChannelMgrAdaptor::rmvChannel(uint8_t mediaId) {
  if (m_manager) m_manager->RmvChannel(mediaId);
}

void VideoChannelMgrAdaptor::clear() {
  if (m_manager) m_manager->Clear();
}

void VideoChannelMgrAdaptor::clearStateDone(uint64_t userId) {
  if (m_manager) m_manager->ClearStateDone(uint32_t(userId));
}

uint8_t VideoChannelMgrAdaptor::getChannelState(uint8_t mediaId) const {
  return m_manager ? m_manager->GetChannelState(mediaId) : 255;
}

bool VideoChannelMgrAdaptor::setChannelState(uint8_t mediaId, uint8_t state) {
  return m_manager && m_manager->SetChannelState(mediaId, state);
}

bool VideoChannelMgrAdaptor::setChannelDevIndex(uint8_t mediaId, int32_t index) {
  return m_manager && m_manager->SetChannelDevIndex(mediaId, index);
}

bool VideoChannelMgrAdaptor::hasStateDone() const { return m_manager && m_manager->HasStateDone(); }

uint32_t VideoChannelMgrAdaptor::getChannelCount() const { return m_manager ? m_manager->GetChannelCount() : 0; }

void VideoChannelMgrAdaptor::setCurVirtualDev(int32_t device) {
  if (m_manager) m_manager->m_nCurVirtualDev = device;
}

int32_t VideoChannelMgrAdaptor::getCurVirtualDev() const { return m_manager ? m_manager->m_nCurVirtualDev : 0; }

bool VideoChannelMgrAdaptor::hasVideo() const { return m_manager && !m_manager->GetChannelMap().empty(); }
