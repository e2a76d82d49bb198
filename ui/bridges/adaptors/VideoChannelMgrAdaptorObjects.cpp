// The channel adaptor's operations on value objects: they convert with the bridges'
// conversions, which sit above the adaptor's own library.
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/conversions/RoomUserConversions.h"

void VideoChannelMgrAdaptor::addChannel(const VideoChannelObj* channel) {
  VideoChannel record;
  if (m_manager && VideoChannelObjToVideoChannel(channel, record)) m_manager->AddChannel(record);
}

bool VideoChannelMgrAdaptor::motifyChannel(uint8_t mediaId, const VideoChannelObj* channel) {
  VideoChannel record;
  if (!m_manager || !VideoChannelObjToVideoChannel(channel, record)) return false;
  return m_manager->ModifyChannel(mediaId, record);
}

bool VideoChannelMgrAdaptor::getChannel(uint8_t mediaId, VideoChannelObj* channel) const {
  VideoChannel record;
  const bool found = m_manager && m_manager->GetChannel(mediaId, &record);
  VideoChannelToVideoChannelObj(record, channel);
  return found;
}

std::shared_ptr<NSMutableDictionary> VideoChannelMgrAdaptor::getChannelMap() const {
  if (!m_manager) return nullptr;
  auto channels = NSMutableDictionary::make();
  if (!VideoChannelMapToNSDictionary(m_manager->GetChannelMap(), channels.get())) return nullptr;
  return channels;
}
