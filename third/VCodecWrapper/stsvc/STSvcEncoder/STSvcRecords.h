#pragma once
// Frames, packets, the SVC packet of one encode, and the two pooled allocators. A record
// with a non-zero capacity owns its buffer; capacity 0 means it points at the caller's
// memory. An allocator serialises Alloc and Free with its own mutex, so several engines
// may share one.
#include <cstdint>
#include <deque>
#include <mutex>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoder.h"

namespace qvt::stsvcencoder {

// The buffer handling that frames and packets share.
class OwnedBuffer {
 public:
  explicit OwnedBuffer(uint32_t capacity);
  ~OwnedBuffer();
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;

  uint32_t SetLength(uint32_t length);
  uint32_t SetData(uint8_t* data);
  // A new zeroed buffer of `capacity`, length 0; kFailed leaves the record unchanged.
  uint32_t Resize(uint32_t capacity);
  uint32_t Length() const { return m_length; }
  uint8_t* Data() const { return m_data; }
  uint32_t Capacity() const { return m_capacity; }

 private:
  uint32_t m_length = 0;
  uint8_t* m_data = nullptr;
  uint32_t m_capacity = 0;
};

class FrameBase final : public Frame {
 public:
  explicit FrameBase(uint32_t capacity = 0) : m_buffer(capacity) {}
  uint32_t SetLength(uint32_t length) override { return m_buffer.SetLength(length); }
  uint32_t SetData(uint8_t* data) override { return m_buffer.SetData(data); }
  void SetKeyFrame(bool key) override { m_keyFrame = key; }
  uint32_t GetLength() const override { return m_buffer.Length(); }
  uint8_t* GetData() const override { return m_buffer.Data(); }
  bool IsKeyFrame() const override { return m_keyFrame; }
  uint32_t Resize(uint32_t capacity) { return m_buffer.Resize(capacity); }
  uint32_t Capacity() const { return m_buffer.Capacity(); }

 private:
  OwnedBuffer m_buffer;
  uint8_t m_keyFrame = 0;
};

class PacketBase final : public Packet {
 public:
  explicit PacketBase(uint32_t capacity = 0) : m_buffer(capacity) {}
  uint8_t GetSpatialId() const override { return m_spatialId; }
  uint8_t GetTemporalId() const override { return m_temporalId; }
  uint32_t GetLength() const override { return m_buffer.Length(); }
  uint8_t* GetData() const override { return m_buffer.Data(); }
  bool IsKeyFrame() const override { return m_keyFrame; }
  void SetSpatialId(uint8_t id) { m_spatialId = id; }
  void SetTemporalId(uint8_t id) { m_temporalId = id; }
  uint32_t SetLength(uint32_t length) { return m_buffer.SetLength(length); }
  uint32_t SetData(uint8_t* data) { return m_buffer.SetData(data); }
  void SetKeyFrame(bool key) { m_keyFrame = key; }
  uint32_t Resize(uint32_t capacity) { return m_buffer.Resize(capacity); }
  uint32_t Capacity() const { return m_buffer.Capacity(); }

 private:
  uint8_t m_spatialId = 0;
  uint8_t m_temporalId = 0;
  OwnedBuffer m_buffer;
  uint8_t m_keyFrame = 0;
};

class SvcPacketBase final : public SvcPacket {
 public:
  uint8_t GetCount() const override { return m_count; }
  Packet* GetPacket(uint32_t index) override { return Entry(index); }
  PacketBase* Entry(uint32_t index) { return index < kMaxSvcPackets ? &m_packets[index] : nullptr; }
  uint32_t SetCount(uint32_t count);

 private:
  uint8_t m_count = 0;
  PacketBase m_packets[kMaxSvcPackets];
};

// One pool design for both record types: at most maxCount objects and maxBytes of
// buffers kept, first in first out.
template <class Record>
class PooledAllocator final : public Allocator {
 public:
  PooledAllocator(const char* name, int32_t maxCount, int32_t maxBytes)
      : m_name(name), m_maxCount(maxCount), m_maxBytes(maxBytes) {}
  ~PooledAllocator();

  const char* Name() const override { return m_name; }
  void Free(void* object) override;
  // A record of at least `size` bytes: the first pooled one, grown when short (then with
  // length 0), or a new one. Null when growing fails; that record stays pooled.
  Record* Alloc(uint32_t size);

 private:
  const char* const m_name;
  const int32_t m_maxCount;
  const int32_t m_maxBytes;
  std::mutex m_lock;
  int64_t m_pooledBytes = 0;  // guarded by m_lock
  std::deque<Record*> m_pool;  // guarded by m_lock
};

using FrameBaseAllocator = PooledAllocator<FrameBase>;
using PacketBaseAllocator = PooledAllocator<PacketBase>;

constexpr const char* kFrameAllocatorName = "frame allocator";
constexpr const char* kPacketAllocatorName = "packet allocator";

}  // namespace qvt::stsvcencoder
