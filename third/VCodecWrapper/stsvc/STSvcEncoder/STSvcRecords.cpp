#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcRecords.h"

#include <new>

namespace qvt::stsvcencoder {

OwnedBuffer::OwnedBuffer(uint32_t capacity) {
  if (capacity == 0) return;
  m_data = new (std::nothrow) uint8_t[capacity]();
  if (m_data) m_capacity = capacity;
}

OwnedBuffer::~OwnedBuffer() {
  if (m_capacity != 0) delete[] m_data;
}

uint32_t OwnedBuffer::SetLength(uint32_t length) {
  if (m_capacity != 0 && length > m_capacity) return kInvalidArg;
  m_length = length;
  return kOk;
}

uint32_t OwnedBuffer::SetData(uint8_t* data) {
  if (m_capacity != 0) return kFailed;
  m_data = data;
  return kOk;
}

uint32_t OwnedBuffer::Resize(uint32_t capacity) {
  uint8_t* fresh = new (std::nothrow) uint8_t[capacity]();
  if (!fresh) return kFailed;
  if (m_capacity != 0) delete[] m_data;
  m_data = fresh;
  m_capacity = capacity;
  m_length = 0;
  return kOk;
}

uint32_t SvcPacketBase::SetCount(uint32_t count) {
  if (count > kMaxSvcPackets) return kInvalidArg;
  m_count = uint8_t(count);
  return kOk;
}

template <class Record>
PooledAllocator<Record>::~PooledAllocator() {
  for (Record* record : m_pool) delete record;
}

template <class Record>
void PooledAllocator<Record>::Free(void* object) {
  auto* record = static_cast<Record*>(object);
  if (!record) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (int64_t(m_pool.size()) < m_maxCount && m_pooledBytes + record->Capacity() <= m_maxBytes) {
      m_pool.push_back(record);
      m_pooledBytes += record->Capacity();
      return;
    }
  }
  delete record;
}

template <class Record>
Record* PooledAllocator<Record>::Alloc(uint32_t size) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pool.empty()) {
      Record* record = m_pool.front();
      const uint32_t before = record->Capacity();
      if (before < size) {
        if (record->Resize(size) != kOk) return nullptr;
        m_pooledBytes += int64_t(size) - before;
      }
      m_pool.pop_front();
      m_pooledBytes -= record->Capacity();
      return record;
    }
  }
  return new (std::nothrow) Record(size);
}

template class PooledAllocator<FrameBase>;
template class PooledAllocator<PacketBase>;

}  // namespace qvt::stsvcencoder
