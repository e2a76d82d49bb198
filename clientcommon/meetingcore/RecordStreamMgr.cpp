/*
 * Keeps the list of recorded streams with a linear search under the lock, and reports whether a
 * call changed it.
 */
#include "clientcommon/meetingcore/RecordStreamMgr.h"

#include <algorithm>

bool CRecordStreamMgr::UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add,
                                          uint32_t value) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const auto found = std::find_if(m_streams.begin(), m_streams.end(), [&](const RecordStream& s) {
    return s.dwUserID == userId && s.bMediaType == mediaType && s.bMediaID == mediaId;
  });
  if (!add) {
    if (found == m_streams.end()) return false;
    m_streams.erase(found);
    return true;
  }
  // The value is not part of the key: adding the same stream with 9 after 5 returns false and
  // keeps 5.
  if (found != m_streams.end()) return false;
  m_streams.push_back({userId, value, mediaType, mediaId});
  return true;
}

std::vector<CRecordStreamMgr::RecordStream> CRecordStreamMgr::Streams() const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_streams;
}
