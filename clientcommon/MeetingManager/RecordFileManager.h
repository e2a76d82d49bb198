#pragma once
// RecordFileManager: server recordings in two independent tables keyed by rescId (the
// flag picks the table: false the first, true the second). The store owns copies of
// what it is given; GetRecordFile hands out a new copy the caller frees.
//
// Threads: any thread. Each table has its own lock, held for a whole operation; Clear
// takes them one after the other, never both. A pointer from FindRecordFile is read
// without the lock: it stays valid until the record is removed or the table cleared.
#include <cstdint>
#include <map>

#include "base/WLock.h"
#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

class IRecordFileManager {
 public:
  virtual ~IRecordFileManager() = default;
  // Inserts a copy, or overwrites every field of the record stored under its rescId.
  virtual void AddRecordFile(const RecordFileInfo& record, bool second) = 0;
  virtual void RemoveRecordFile(uint32_t rescId, bool second) = 0;
  // Overwrites a present record with `record`, rescId included; the key stays. Always true.
  virtual bool UpdateRecordFile(uint32_t rescId, const RecordFileInfo& record, bool second) = 0;
  // A new copy in *out when found; false and *out untouched otherwise.
  virtual bool GetRecordFile(uint32_t rescId, RecordFileInfo** out, bool second) = 0;
  virtual RecordFileInfo* FindRecordFile(uint32_t rescId, bool second) = 0;
  virtual uint32_t GetRecordFileCount(bool second) = 0;
  virtual void Clear() = 0;
};

class RecordFileManager final : public IRecordFileManager {
 public:
  RecordFileManager() = default;
  ~RecordFileManager() override;

  void AddRecordFile(const RecordFileInfo& record, bool second) override;
  void RemoveRecordFile(uint32_t rescId, bool second) override;
  bool UpdateRecordFile(uint32_t rescId, const RecordFileInfo& record, bool second) override;
  bool GetRecordFile(uint32_t rescId, RecordFileInfo** out, bool second) override;
  RecordFileInfo* FindRecordFile(uint32_t rescId, bool second) override;
  uint32_t GetRecordFileCount(bool second) override;
  void Clear() override;

 private:
  struct Table {
    WBASELIB::WLock lock;
    std::map<uint32_t, RecordFileInfo> records;  // guarded by lock
  };
  Table& TableOf(bool second) { return second ? m_second : m_first; }

  Table m_first;
  Table m_second;
};

}  // namespace meetingmanager
