#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"

void VideoChannelMgrAdaptor::setVideoChannelManager(std::unique_ptr<CVideoChannelManager> manager) {
  m_manager = std::move(manager);
}

std::string VideoChannelMgrAdaptor::description() const {
  if (!m_manager) return "VideoChannelMgrAdaptor(no manager)";
  return "VideoChannelMgrAdaptor(" + std::to_string(m_manager->GetChannelCount()) + " channels)";
}
