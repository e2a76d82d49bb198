#pragma once
// The SDK's byte ring with a time base: all-or-nothing reads and writes, and reads by
// time that pad late data with leading silence or drop stale data. Every operation takes
// the ring's own lock ("buf"), so one writer thread and one reader thread may share a
// ring. The record, its data block and its lock belong to the owner that called
// RingBuffer_Init (RingBuffer_Release gives back the block and the lock).
// Times are nanoseconds; the owner sets sampleRate and bytesPerSample after init.
#include <cstdint>

#include "media_processor/audio_device/MpcLock.h"

struct _ring_buffer_internal {
  uint8_t* data;
  int32_t capacity;
  int32_t readPos;
  int32_t writePos;
  _MPC_LOCK* lock;
  int32_t empty;  // 1: equal positions mean no data; 0: they mean full
  float gain;     // applied to 32-bit float samples on reading
  uint64_t startTime;  // kRingTimeNotSet until the first write
  uint64_t endTime;    // just after the last byte written
  uint32_t sampleRate;  // 0 switches the time arithmetic off
  float bytesPerSample;
  int (*Read)(_ring_buffer_internal* ring, void* dst, int len, uint64_t* outTime);
  int (*Write)(_ring_buffer_internal* ring, const void* src, int len, uint64_t time);
  int (*GetReadLength)(_ring_buffer_internal* ring);
  int (*GetWriteLength)(_ring_buffer_internal* ring);
  MpcResult (*Clear)(_ring_buffer_internal* ring, int forgetTime);
  int (*GetReadLengthByTime)(_ring_buffer_internal* ring, uint64_t time);
  int (*ReadByTime)(_ring_buffer_internal* ring, void* dst, int len, uint64_t* outTime, uint64_t time);
  double (*GetTimeRange)(_ring_buffer_internal* ring, uint64_t* outStart, uint64_t* outEnd);
  MpcResult (*PeekAsShort)(_ring_buffer_internal* ring, int16_t* out, int outBytes, int* outCount);
  int (*Skip)(_ring_buffer_internal* ring, int len);
  uint64_t (*GetStartTime)(_ring_buffer_internal* ring);
  uint64_t (*GetEndTime)(_ring_buffer_internal* ring);
  // Padding and dropping by time are noted at most once a second of the caller's clock.
  uint64_t lastNoteTime;
  int32_t notesHeld;
};

constexpr uint64_t kRingTimeNotSet = ~uint64_t{0};

// MPC_E_POINTER for a null ring; MPC_E_FAIL when the block or the lock cannot be made.
MpcResult RingBuffer_Init(_ring_buffer_internal* ring, int capacity);
// Frees the data block and the lock of an initialised ring.
void RingBuffer_Release(_ring_buffer_internal* ring);
// Bytes held; the caller holds the ring's lock.
int RingBuffer_StoredLength(const _ring_buffer_internal* ring);
