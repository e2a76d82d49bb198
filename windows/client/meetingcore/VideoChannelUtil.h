#pragma once
// Reads and changes one participant's video channels (the record's map, ordered by
// channel id). A read-only utility leaves the map as it is: its changing operations do
// nothing and answer 0. Used on the thread that owns the participant record, which
// outlives the utility.
#include <cstdint>

#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

class VideoChannelUtil {
 public:
  VideoChannelUtil(RoomUserInfo* user, bool readOnly) : m_readOnly(readOnly), m_user(user) {}
  virtual ~VideoChannelUtil() = default;

  // Inserts a copy, or overwrites the stored channel but keeps its strExtra.
  void SetChannel(const VideoChannel& channel);
  void RemoveChannel(uint8_t id);
  // 1 and *out filled when the channel exists; else 0.
  int GetChannel(VideoChannel* out, uint8_t id) const;
  // The lowest channel id; 0 for none.
  uint8_t GetFirstChannelID() const;
  // Adds a copy of every open channel (state 2) not yet in *out; answers out's size.
  size_t GetOpenChannels(VideoChannelMap* out) const;
  int SetChannelState(uint8_t id, uint8_t state);
  // The flag byte after the reserved one (bLocalFlag).
  int SetChannelSecondFlag(uint8_t id, uint8_t flag);

 private:
  VideoChannel* Find(uint8_t id) const;

  bool m_readOnly;
  RoomUserInfo* m_user;
};

}  // namespace meetingcore
