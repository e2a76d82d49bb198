/*
 * Works directly on the channel map inside the participant's record, with Find as the shared
 * lookup that also covers a missing user. Callers receive copies, so a change reaches the record
 * only through the setters, which check the read-only flag first.
 */
#include "windows/client/meetingcore/VideoChannelUtil.h"

#include <utility>

namespace meetingcore {

VideoChannel* VideoChannelUtil::Find(uint8_t id) const {
  if (!m_user) return nullptr;
  auto found = m_user->mapVideoChannel.find(id);
  return found == m_user->mapVideoChannel.end() ? nullptr : &found->second;
}

void VideoChannelUtil::SetChannel(const VideoChannel& channel) {
  if (m_readOnly || !m_user) return;
  VideoChannel* stored = Find(channel.bID);
  if (!stored) {
    m_user->mapVideoChannel.emplace(channel.bID, channel);
    return;
  }
  // The assignment replaces the whole channel, so the stored text is set aside and put back. The
  // incoming strExtra therefore counts only when the channel is first inserted.
  std::wstring extra = std::move(stored->strExtra);
  *stored = channel;
  stored->strExtra = std::move(extra);
}

void VideoChannelUtil::RemoveChannel(uint8_t id) {
  if (m_readOnly || !m_user) return;
  m_user->mapVideoChannel.erase(id);
}

int VideoChannelUtil::GetChannel(VideoChannel* out, uint8_t id) const {
  if (!out) return 0;
  const VideoChannel* stored = Find(id);
  if (!stored) return 0;
  *out = *stored;
  return 1;
}

// A channel whose id is 0 gives the same answer as an empty map.
uint8_t VideoChannelUtil::GetFirstChannelID() const {
  if (!m_user || m_user->mapVideoChannel.empty()) return 0;
  return uint8_t(m_user->mapVideoChannel.begin()->first);
}

size_t VideoChannelUtil::GetOpenChannels(VideoChannelMap* out) const {
  if (!out) return 0;
  // Entries already in *out are neither cleared nor overwritten, and they count in the result: two
  // old entries and one new open channel give 3.
  if (m_user)
    for (const auto& [id, channel] : m_user->mapVideoChannel)
      if (channel.bState == 2) out->emplace(id, channel);
  return out->size();
}

int VideoChannelUtil::SetChannelState(uint8_t id, uint8_t state) {
  VideoChannel* stored = m_readOnly ? nullptr : Find(id);
  if (!stored) return 0;
  stored->bState = state;
  return 1;
}

int VideoChannelUtil::SetChannelSecondFlag(uint8_t id, uint8_t flag) {
  VideoChannel* stored = m_readOnly ? nullptr : Find(id);
  if (!stored) return 0;
  stored->bLocalFlag = flag;
  return 1;
}

}  // namespace meetingcore
