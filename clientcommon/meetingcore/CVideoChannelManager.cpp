// A participant's video channels by media id.
#include <algorithm>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"

CVideoChannelManager::~CVideoChannelManager() { m_mapChannel.clear(); }

// An unknown channel counts as not received.
bool CVideoChannelManager::IsRecvVideo(uint32_t mediaId) const {
  auto it = m_mapChannel.find(mediaId);
  return it != m_mapChannel.end() && it->second.bRecvVideo != 0;
}

bool CVideoChannelManager::IsRecvVideo() const {
  return std::any_of(m_mapChannel.begin(), m_mapChannel.end(),
                     [](const auto& entry) { return entry.second.bRecvVideo != 0; });
}

// Files the channel under its own bID and replaces one already there, so adding the same id twice
// leaves one entry, the newer.
void CVideoChannelManager::AddChannel(const VideoChannel& channel) { m_mapChannel[channel.bID] = channel; }

bool CVideoChannelManager::RmvChannel(uint32_t mediaId) { return m_mapChannel.erase(mediaId) != 0; }

void CVideoChannelManager::Clear() { m_mapChannel.clear(); }

// Changes nothing in this map, as const demands: it writes a state 0 message for each channel in
// state 2, and bState here stays 2 until someone sets it. With channels 1 and 3 in state 2 and
// channel 2 in state 1, two messages go out. Without a container or message processor it does
// nothing.
void CVideoChannelManager::ClearStateDone(uint32_t dwUserID) const {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  CConfMsgProcessor* writer = container ? container->GetConfMsgProcessor() : nullptr;
  if (!writer) return;
  for (const auto& [mediaId, channel] : m_mapChannel)
    if (channel.bState == 2) writer->WriteUserVideoState(dwUserID, uint8_t(mediaId), 0);
}

// Unlike AddChannel, never creates an entry. The key stays mediaId whatever bID the new record
// carries.
bool CVideoChannelManager::ModifyChannel(uint32_t mediaId, const VideoChannel& channel) {
  auto it = m_mapChannel.find(mediaId);
  if (it == m_mapChannel.end()) return false;
  it->second = channel;
  return true;
}

bool CVideoChannelManager::GetChannel(uint32_t mediaId, VideoChannel* out) const {
  auto it = m_mapChannel.find(mediaId);
  if (it == m_mapChannel.end()) return false;
  *out = it->second;
  return true;
}

// 255 marks a missing channel, so callers can tell it from one in state 0.
uint8_t CVideoChannelManager::GetChannelState(uint32_t mediaId) const {
  auto it = m_mapChannel.find(mediaId);
  return it == m_mapChannel.end() ? 255 : it->second.bState;
}

bool CVideoChannelManager::SetChannelState(uint32_t mediaId, uint8_t state) {
  auto it = m_mapChannel.find(mediaId);
  if (it == m_mapChannel.end()) return false;
  it->second.bState = state;
  return true;
}

// Changes the device index alone; state and receive flag keep their values.
bool CVideoChannelManager::SetChannelDevIndex(uint32_t mediaId, int32_t index) {
  auto it = m_mapChannel.find(mediaId);
  if (it == m_mapChannel.end()) return false;
  it->second.nCapDevIndex = index;
  return true;
}

// State 2 is the one ClearStateDone writes messages for; an empty map gives false.
bool CVideoChannelManager::HasStateDone() const {
  return std::any_of(m_mapChannel.begin(), m_mapChannel.end(),
                     [](const auto& entry) { return entry.second.bState == 2; });
}

bool CVideoChannelManager::HasStateDoing() const {
  return std::any_of(m_mapChannel.begin(), m_mapChannel.end(),
                     [](const auto& entry) { return entry.second.bState == 1; });
}

uint32_t CVideoChannelManager::GetChannelCount() const { return uint32_t(m_mapChannel.size()); }

// A reference to the live map, not a snapshot: removing a channel while looping over it
// invalidates that iterator.
const std::map<uint32_t, VideoChannel>& CVideoChannelManager::GetChannelMap() const { return m_mapChannel; }
