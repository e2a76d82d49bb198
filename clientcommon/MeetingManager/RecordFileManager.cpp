/*
 * Each operation on a record picks its table, takes that table's lock and works on the map under
 * it, so calls on different tables do not wait for each other. Update only touches a record
 * already present, while Add also creates one.
 */
#include "clientcommon/MeetingManager/RecordFileManager.h"

#include <new>

namespace meetingmanager {

RecordFileManager::~RecordFileManager() { Clear(); }

void RecordFileManager::AddRecordFile(const RecordFileInfo& record, bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  table.records[record.rescId] = record;
}

void RecordFileManager::RemoveRecordFile(uint32_t rescId, bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  table.records.erase(rescId);
}

bool RecordFileManager::UpdateRecordFile(uint32_t rescId, const RecordFileInfo& record, bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  const auto found = table.records.find(rescId);
  if (found != table.records.end()) found->second = record;
  return true;
}

bool RecordFileManager::GetRecordFile(uint32_t rescId, RecordFileInfo** out, bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  const auto found = table.records.find(rescId);
  if (found == table.records.end() || !out) return false;
  // Copied while the lock is held, so no other thread changes the record midway; nothrow turns a
  // failed allocation of the object into a null, answered with false.
  auto* copy = new (std::nothrow) RecordFileInfo(found->second);
  if (!copy) return false;
  *out = copy;
  return true;
}

RecordFileInfo* RecordFileManager::FindRecordFile(uint32_t rescId, bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  const auto found = table.records.find(rescId);
  // The address survives inserts and removals of other records because std::map nodes do not move.
  // Add and Update assign into the same node, so they change what the pointer shows.
  return found == table.records.end() ? nullptr : &found->second;
}

uint32_t RecordFileManager::GetRecordFileCount(bool second) {
  Table& table = TableOf(second);
  WBASELIB::WAutoLock guard(&table.lock);
  return uint32_t(table.records.size());
}

void RecordFileManager::Clear() {
  for (Table* table : {&m_first, &m_second}) {
    WBASELIB::WAutoLock guard(&table->lock);
    table->records.clear();
  }
}

}  // namespace meetingmanager
