#pragma once
// The streams the local recorder is recording, unique by (user, media type, media id)
// and kept in the order they started. The recorder is told of a stream only when the
// list changed.
//
// Threads: any; streams start and stop on media threads and on the main thread, so
// every update takes m_lock.
#include <cstdint>
#include <mutex>
#include <vector>

class CRecordStreamMgr {
 public:
  struct RecordStream {
    uint32_t dwUserID;
    uint32_t dwValue;
    uint8_t bMediaType;
    uint8_t bMediaID;
  };

  CRecordStreamMgr() = default;
  virtual ~CRecordStreamMgr() = default;
  CRecordStreamMgr(const CRecordStreamMgr&) = delete;
  CRecordStreamMgr& operator=(const CRecordStreamMgr&) = delete;

  // Adds (add true) or removes the stream; true when the list changed.
  bool UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add, uint32_t value);
  // A copy of the list, in insertion order.
  std::vector<RecordStream> Streams() const;

 private:
  mutable std::recursive_mutex m_lock;
  std::vector<RecordStream> m_streams;  // guarded by m_lock
};
