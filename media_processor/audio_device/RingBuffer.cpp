/*
 * Stores an audio byte stream in a fixed circular buffer and ties it to a clock, so that a reader
 * can ask for bytes by amount or by time. A write records the time at which its data ends, and the
 * time of the oldest byte is worked out backwards from there through the stored length, so taking
 * or dropping bytes moves the start without further bookkeeping. The installed operations take the
 * ring's lock through RingGuard, while the small helpers expect it to be held already.
 * RingBuffer_Init leaves the sample rate at 0, and until it is set the timed reads deliver
 * nothing.
 */
#include "media_processor/audio_device/RingBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

using Ring = _ring_buffer_internal;

constexpr double kNanosPerSecond = 1e9;
// Gaps and leads up to this many bytes are jitter, not worth silence or a skip.
constexpr int kTimeSlackBytes = 400;

// Holds the ring's lock for a scope, so the early returns release it too. The lock is not
// recursive: a function that holds a guard must not call another one that takes it.
class RingGuard {
 public:
  explicit RingGuard(Ring* ring) : m_lock(ring->lock) { m_lock->lock(m_lock); }
  ~RingGuard() { m_lock->unlock(m_lock); }
  RingGuard(const RingGuard&) = delete;
  RingGuard& operator=(const RingGuard&) = delete;

 private:
  _MPC_LOCK* m_lock;
};

int FreeSpace(const Ring* ring) { return ring->capacity - RingBuffer_StoredLength(ring); }

int64_t SamplesStored(const Ring* ring) {
  if (ring->bytesPerSample <= 0.0f) return 0;
  return static_cast<int64_t>(RingBuffer_StoredLength(ring) / ring->bytesPerSample);
}

// The sample rate must not be 0 here. For example, 3840 bytes at 4 bytes per sample are 960
// samples, which at 48000 Hz last 20,000,000 ns.
uint64_t StoredNanos(const Ring* ring) {
  return static_cast<uint64_t>(SamplesStored(ring)) * 1000000000ull / ring->sampleRate;
}

// Time of the oldest stored byte; the ring has a sample rate.
uint64_t OldestTime(const Ring* ring) {
  // Stored bytes are treated as one unbroken stretch ending at endTime, so a pause between two
  // writes is not seen. The result stops at 0 rather than wrapping below it.
  const uint64_t stored = StoredNanos(ring);
  return ring->endTime >= stored ? ring->endTime - stored : 0;
}

// The oldest stored byte's time counted from startTime; the ring has a sample rate.
uint64_t RelativeStart(const Ring* ring) {
  if (ring->endTime < StoredNanos(ring)) return 0;
  const uint64_t oldest = OldestTime(ring);
  return oldest > ring->startTime ? oldest - ring->startTime : 0;
}

// Bytes of signal in a span of nanoseconds, saturated to int.
int BytesIn(uint64_t nanos, const Ring* ring) {
  // The product is formed in double because it could overflow an integer; 10 ms at 48000 Hz and 4
  // bytes per sample give 1920 bytes.
  const double bytes = static_cast<double>(nanos) * ring->sampleRate * ring->bytesPerSample / kNanosPerSecond;
  return bytes >= INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

// Rounds down so that a cut never splits a sample: 1002 bytes at 4 per sample become 1000. The
// test on step also keeps a zero out of the modulo.
int WholeSamples(int bytes, const Ring* ring) {
  const int step = static_cast<int>(ring->bytesPerSample);
  return step > 1 ? bytes - bytes % step : bytes;
}

// Time reads need a rate, at least one byte per sample and a start time, which the first write
// sets after RingBuffer_Init or a Clear that forgets the time.
bool TimeUsable(const Ring* ring) {
  return ring->sampleRate != 0 && ring->bytesPerSample >= 1.0f && ring->startTime != kRingTimeNotSet;
}

bool Drained(const Ring* ring) { return ring->readPos == ring->writePos && ring->empty == 1; }

// Copies len stored bytes out from readPos (the caller checked they are there).
void TakeBytes(Ring* ring, uint8_t* dst, int len) {
  // The copy runs to the end of the storage and goes on at its front. With capacity 100, readPos
  // 90 and len 30 it takes 10 bytes, then 20, and readPos becomes 20.
  const int first = std::min(len, ring->capacity - ring->readPos);
  memcpy(dst, ring->data + ring->readPos, first);
  memcpy(dst + first, ring->data, len - first);
  ring->readPos = (ring->readPos + len) % ring->capacity;
  if (ring->readPos == ring->writePos) ring->empty = 1;
}

void DropBytes(Ring* ring, int len) {
  // A drop of 0 must stop here: in a full ring the two positions are equal, and the test below
  // would mark it empty.
  if (len <= 0) return;
  ring->readPos = (ring->readPos + len) % ring->capacity;
  if (ring->readPos == ring->writePos) ring->empty = 1;
}

void ScaleFloats(uint8_t* bytes, int len, float gain, bool clamp) {
  for (int i = 0; i + 4 <= len; i += 4) {
    float sample;
    // Going through memcpy lets the samples lie at any byte address.
    memcpy(&sample, bytes + i, 4);
    sample *= gain;
    if (clamp) sample = std::clamp(sample, -1.0f, 1.0f);
    memcpy(bytes + i, &sample, 4);
  }
}

int RingRead(Ring* ring, void* dst, int len, uint64_t* outTime) {
  if (!ring || !dst || len <= 0) return 0;
  RingGuard guard(ring);
  // A read is all or nothing: with fewer than len bytes stored, nothing is taken.
  if (RingBuffer_StoredLength(ring) < len) return 0;
  // The time has to be taken before the bytes are, because taking them moves the oldest time
  // forward.
  if (ring->sampleRate != 0 && outTime) *outTime = OldestTime(ring);
  if (Drained(ring)) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  TakeBytes(ring, out, len);
  // Scaling works on the caller's copy and leaves the stored samples unscaled. It runs at gain 1.0
  // as well, so samples outside -1 to 1 are clamped even then.
  if (ring->gain < 3.01f && ring->bytesPerSample == 4.0f) ScaleFloats(out, len, ring->gain, true);
  return len;
}

int RingWrite(Ring* ring, const void* src, int len, uint64_t time) {
  if (!ring || !src || len <= 0 || len > ring->capacity) return 0;
  RingGuard guard(ring);
  // A block that does not fit whole is refused with 0; stored data is never overwritten to make
  // room.
  if (FreeSpace(ring) < len) return 0;
  const auto* in = static_cast<const uint8_t*>(src);
  const int first = std::min(len, ring->capacity - ring->writePos);
  memcpy(ring->data + ring->writePos, in, first);
  memcpy(ring->data, in + first, len - first);
  ring->writePos = (ring->writePos + len) % ring->capacity;
  // Equal positions after a write mean a full ring. Writing 1000 bytes into an empty ring of 1000
  // brings writePos back to readPos, and this flag alone tells that state from an empty one.
  if (ring->readPos == ring->writePos) ring->empty = 0;
  if (ring->startTime == kRingTimeNotSet) ring->startTime = time;
  // The time belongs to the block's first byte, so its duration is added to get the end: 1920
  // bytes at 4 per sample and 48000 Hz add 10 ms.
  ring->endTime = time;
  if (ring->sampleRate != 0 && ring->bytesPerSample > 0.0f) {
    ring->endTime += static_cast<uint64_t>(len / ring->bytesPerSample * kNanosPerSecond / ring->sampleRate);
  }
  return len;
}

int RingGetReadLength(Ring* ring) {
  if (!ring) return 0;
  RingGuard guard(ring);
  return RingBuffer_StoredLength(ring);
}

int RingGetWriteLength(Ring* ring) {
  if (!ring) return 0;
  RingGuard guard(ring);
  return std::max(FreeSpace(ring), 0);
}

MpcResult RingClear(Ring* ring, int forgetTime) {
  if (!ring) return MPC_E_POINTER;
  RingGuard guard(ring);
  ring->readPos = ring->writePos = 0;
  ring->empty = 1;
  // With forgetTime the next write sets a new start; without it the start is 0, and relative times
  // equal the times given to Write.
  ring->startTime = forgetTime ? kRingTimeNotSet : 0;
  return MPC_S_OK;
}

// Tells how much ReadByTime could deliver at this time, counted from startTime. At 48000 Hz and 4
// bytes per sample, with 3840 bytes stored from 30 ms on, asking for 20 ms gives 5760, including
// 1920 of silence, and asking for 40 ms gives 1920.
int RingGetReadLengthByTime(Ring* ring, uint64_t time) {
  if (!ring) return 0;
  RingGuard guard(ring);
  if (!TimeUsable(ring)) return 0;
  const int stored = RingBuffer_StoredLength(ring);
  const uint64_t start = RelativeStart(ring);
  if (start > time) {
    const int gap = WholeSamples(BytesIn(start - time, ring), ring);
    return gap > kTimeSlackBytes ? stored + std::min(gap, INT_MAX - stored) : stored;
  }
  if (start < time) {
    int late = WholeSamples(BytesIn(time - start, ring), ring);
    if (late < kTimeSlackBytes) late = 0;
    return std::max(stored - late, 0);
  }
  return stored;
}

// The reader runs on an audio thread every period: a stream that keeps running early or
// late costs one line a second, not one per read. The ring's lock is held.
bool MayNote(Ring* ring, uint64_t time) {
  // The second is measured in the times the reader asks for, not on a wall clock. A time earlier
  // than the last note is let through and becomes the new reference.
  if (ring->lastNoteTime != kRingTimeNotSet && time - ring->lastNoteTime < kNanosPerSecond &&
      time >= ring->lastNoteTime) {
    ++ring->notesHeld;
    return false;
  }
  ring->lastNoteTime = time;
  ring->notesHeld = 0;
  return true;
}

// Aligns the stream with the requested time: data that starts too late is preceded by silence,
// data that is too old is skipped, and what remains of len is filled from the ring. The result may
// be shorter than len.
int RingReadByTime(Ring* ring, void* dst, int len, uint64_t* outTime, uint64_t time) {
  if (!ring || !dst || len <= 0) return 0;
  RingGuard guard(ring);
  if (!TimeUsable(ring)) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  const uint64_t start = RelativeStart(ring);
  int delivered = 0;
  if (start > time) {
    // Capping the gap at len keeps the silence inside dst; a longer gap is filled over several
    // reads as the requested time advances.
    const int gap = std::min(BytesIn(start - time, ring), len);
    if (gap > kTimeSlackBytes) {
      delivered = WholeSamples(gap, ring);
      memset(out, 0, delivered);
      if (MayNote(ring, time)) printf("ring buffer read internal by time, silent data len=%d added!\n", delivered);
    }
  } else if (start < time) {
    int late = BytesIn(time - start, ring);
    // All stored data is older than the requested time, so the ring is emptied and outTime is left
    // unwritten.
    if (late >= RingBuffer_StoredLength(ring)) {
      ring->readPos = ring->writePos;
      ring->empty = 1;
      return 0;
    }
    late = WholeSamples(late, ring);
    if (late < kTimeSlackBytes) late = 0;
    DropBytes(ring, late);
    if (late > 0 && MayNote(ring, time)) printf("ring buffer read internal by time, skip data len=%d added!\n", late);
  }
  const int silence = delivered;
  const int take = std::min(len - delivered, RingBuffer_StoredLength(ring));
  if (take > 0) TakeBytes(ring, out + delivered, take);
  delivered += take;
  // Only the part taken from the ring is scaled, and unlike in RingRead it is not clamped.
  if (ring->gain != 1.0f) ScaleFloats(out + silence, take, ring->gain, false);
  if (outTime) *outTime = time;
  return delivered;
}

// Answers the stored duration in nanoseconds and gives both ends relative to startTime. When it
// answers 0 for a null argument or an unset format, the outputs keep their values.
double RingGetTimeRange(Ring* ring, uint64_t* outStart, uint64_t* outEnd) {
  if (!ring || !outStart || !outEnd) return 0;
  RingGuard guard(ring);
  if (ring->sampleRate == 0 || ring->bytesPerSample == 0.0f) return 0;
  const double duration =
      RingBuffer_StoredLength(ring) / ring->bytesPerSample * kNanosPerSecond / ring->sampleRate;
  *outStart = RelativeStart(ring);
  *outEnd = *outStart + static_cast<uint64_t>(duration);
  return duration;
}

// Converts float samples to 16-bit without consuming them.
MpcResult RingPeekAsShort(Ring* ring, int16_t* out, int outBytes, int* outCount) {
  if (!ring || !out || !outCount) return MPC_E_POINTER;
  // A zero-sized output succeeds without touching outCount.
  if (outBytes == 0) return MPC_S_OK;
  if (outBytes < 0) return MPC_E_FAIL;
  RingGuard guard(ring);
  if (ring->bytesPerSample < 4.0f) return MPC_E_FAIL;
  *outCount = 0;
  // Four stored bytes become two output bytes, hence the doubling, done in 64 bits so it cannot
  // overflow. With outBytes 960, at most 1920 bytes are converted, and outCount, which counts
  // bytes, reaches 960.
  const int available = std::min(static_cast<int64_t>(outBytes) * 2, int64_t{RingBuffer_StoredLength(ring)});
  int at = ring->readPos;
  for (int i = 0; i + 4 <= available; i += 4) {
    uint8_t bytes[4];
    // A sample may straddle the end of the storage, so it is gathered byte by byte. The position
    // is a local copy, which leaves readPos alone.
    for (uint8_t& b : bytes) {
      b = ring->data[at];
      at = (at + 1) % ring->capacity;
    }
    float sample;
    memcpy(&sample, bytes, 4);
    const float scaled = std::clamp(sample * 32767.0f, -32768.0f, 32767.0f);
    out[i / 4] = static_cast<int16_t>(scaled);
    *outCount += 2;
  }
  return MPC_S_OK;
}

int RingSkip(Ring* ring, int len) {
  if (!ring || len <= 0) return 0;
  RingGuard guard(ring);
  const int step = static_cast<int>(ring->bytesPerSample);
  if (ring->bytesPerSample < 1e-5f || step < 1) return 0;
  // The integer division drops a partial sample: a len of 1002 at 4 bytes per sample skips 1000.
  const int wanted = static_cast<int>(len / step * ring->bytesPerSample);
  const int dropped = std::min(wanted, RingBuffer_StoredLength(ring));
  DropBytes(ring, dropped);
  return dropped;
}

// Relies on RingGetTimeRange leaving start at 0 when it fails, and takes no guard because that
// call takes one.
uint64_t RingGetStartTime(Ring* ring) {
  uint64_t start = 0;
  uint64_t end = 0;
  RingGetTimeRange(ring, &start, &end);
  return start;
}

// This is the end on the clock of the times given to Write, whereas RingGetStartTime counts from
// startTime.
uint64_t RingGetEndTime(Ring* ring) {
  if (!ring) return 0;
  RingGuard guard(ring);
  return ring->endTime;
}

}  // namespace

// Takes no lock, so the caller has to hold it while others use the ring. With capacity 1000,
// readPos 900 and writePos 100, the wrapped case gives 200.
int RingBuffer_StoredLength(const Ring* ring) {
  if (ring->writePos == ring->readPos) return ring->empty ? 0 : ring->capacity;
  if (ring->writePos > ring->readPos) return ring->writePos - ring->readPos;
  return ring->capacity - ring->readPos + ring->writePos;
}

MpcResult RingBuffer_Init(Ring* ring, int capacity) {
  if (!ring) return MPC_E_POINTER;
  // Zeroing before the checks means a failed call leaves null pointers that RingBuffer_Release
  // accepts. It also discards old pointers, so a ring in use must be released before it is
  // initialised again.
  memset(static_cast<void*>(ring), 0, sizeof(*ring));
  if (capacity <= 0) return MPC_E_FAIL;
  ring->data = new (std::nothrow) uint8_t[capacity];
  if (!ring->data) return MPC_E_FAIL;
  _MPC_LOCK* lock = new (std::nothrow) _MPC_LOCK;
  if (!lock || MpcFailed(MpcLock_Construct(lock, "buf", lock))) {
    delete lock;
    delete[] ring->data;
    ring->data = nullptr;
    return MPC_E_FAIL;
  }
  ring->lock = lock;
  // The operations exist only on a ring that has its lock.
  ring->capacity = capacity;
  ring->empty = 1;
  ring->gain = 1.0f;
  ring->bytesPerSample = 4.0f;
  ring->startTime = kRingTimeNotSet;
  ring->lastNoteTime = kRingTimeNotSet;
  ring->notesHeld = 0;
  ring->Read = RingRead;
  ring->Write = RingWrite;
  ring->GetReadLength = RingGetReadLength;
  ring->GetWriteLength = RingGetWriteLength;
  ring->Clear = RingClear;
  ring->GetReadLengthByTime = RingGetReadLengthByTime;
  ring->ReadByTime = RingReadByTime;
  ring->GetTimeRange = RingGetTimeRange;
  ring->PeekAsShort = RingPeekAsShort;
  ring->Skip = RingSkip;
  ring->GetStartTime = RingGetStartTime;
  ring->GetEndTime = RingGetEndTime;
  return MPC_S_OK;
}

// No thread may still be using the ring, because its operations lock through the pointer cleared
// here. A repeated call finds null pointers and does nothing.
void RingBuffer_Release(Ring* ring) {
  if (!ring) return;
  if (ring->lock) {
    MpcLock_Destroy(ring->lock);
    delete ring->lock;
    ring->lock = nullptr;
  }
  delete[] ring->data;
  ring->data = nullptr;
}
