/*
 * Implements the state machine, the queues and the locking around the hooks _Open, _Prepare,
 * _Encode and _Close. PushFrame queues frames that pass the rate gate, Dispatch encodes the oldest
 * and queues copies of its packets, and PopPacket hands them out; Encode does the same work
 * directly, without the queues. m_queueLock guards state, configuration and queues, while
 * m_callLock keeps encoding apart from Open, Prepare and Close. A method that holds both takes
 * m_callLock first. The order of use is Open, Prepare, work, Close, with the configuration in
 * place before Prepare.
 */
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoderEngine.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

namespace qvt::stsvcencoder {

namespace {

constexpr int kError = 1;
constexpr int kInfo = 3;
constexpr int kDebug = 4;

// The monotonic clock does not jump when the system time is changed, so durations and gate windows
// stay correct.
int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The size must match the field exactly; on a mismatch the old value stays. Passing 2 bytes for an
// int32 field returns kInvalidArg.
template <class Value>
uint32_t Store(Value* target, const void* value, uint32_t size) {
  if (size != sizeof(Value)) return kInvalidArg;
  std::memcpy(target, value, sizeof(Value));
  return kOk;
}

template <class Value>
uint32_t Load(const Value& source, void* out, uint32_t size) {
  if (size != sizeof(Value)) return kInvalidArg;
  std::memcpy(out, &source, sizeof(Value));
  return kOk;
}

}  // namespace

int64_t MonotonicMs() { return MonotonicNs() / 1000000; }

// Zero keeps the previous limit, and higher rates are capped: 25 stays 25, 90 becomes 60.
void FrameRateGate::SetMaxFps(uint16_t fps) {
  if (fps == 0) return;
  m_maxFps = fps < 60 ? fps : 60;
}

// Accepts a frame if the average rate since the window began, counting this frame, stays within
// the limit. At 30 fps with nothing counted yet, a frame at 20 ms gives 1000 / 20 = 50 and is
// refused, while one at 33 ms gives 30 and passes. The very first call only opens the window and
// is refused.
bool FrameRateGate::Accept() {
  const int64_t now = MonotonicMs();
  if (m_windowStart < 0) {
    m_windowStart = now;
    return false;
  }
  // Within the same millisecond the elapsed time is 0 and the division below would fail.
  if (now == m_windowStart) return false;
  const int64_t rate = (int64_t(m_count) + 1) * 1000 / (now - m_windowStart);
  if (rate > m_maxFps) return false;
  ++m_count;
  // Restarting the window discards unused allowance. Without it, a pause of 5 seconds at 30 fps
  // would let about 150 frames through in one burst.
  if (now - m_windowStart >= 1000) {
    m_count = 0;
    m_windowStart = now;
  }
  return true;
}

// Queued records go back through the allocators, so these have to outlive the engine. The derived
// part is already gone here, so _Close can no longer be reached; Close has to be called earlier.
EngineBase::~EngineBase() {
  for (FrameBase* frame : m_frames) GiveBack(frame);
  for (PacketBase* packet : m_packets) GiveBack(packet);
  CloseDumpFiles();
}

// Reads only the atomic level, so it works with or without m_queueLock held. Longer texts are cut
// to 511 characters.
void EngineBase::LogF(int level, const char* format, ...) {
  if (level > m_logLevel.load()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log(level, text);
}

// _Open runs with both locks held, so it must not call back into methods that lock. After a
// failure the state stays closed and Open can be tried again.
uint32_t EngineBase::Open() {
  std::lock_guard<std::mutex> call(m_callLock);
  std::lock_guard<std::mutex> queue(m_queueLock);
  if (m_state != kStateClosed) {
    LogF(kError, "fail when Open because state invalid(state:%d)", m_state);
    return kInvalidState;
  }
  const uint32_t result = _Open();
  if (result != kOk) {
    LogF(kError, "fail when Open because _Open fail");
    return result;
  }
  m_state = kStateOpened;
  LogF(kInfo, "open success(state:%d)", m_state);
  return kOk;
}

uint32_t EngineBase::SetConfig(uint32_t id, const void* value, uint32_t size) {
  if (!value) return kInvalidArg;
  std::lock_guard<std::mutex> queue(m_queueLock);
  switch (id) {
    case kConfigLogLevel: {
      const uint32_t result = Store(&m_config.logLevel, value, size);
      // LogF reads this atomic copy. If the size was refused, the unchanged level is just stored
      // again.
      m_logLevel.store(m_config.logLevel);
      return result;
    }
    case kConfigFrameQueueSize: return Store(&m_config.frameQueueSize, value, size);
    case kConfigFrameQueueDrop: return Store(&m_config.frameQueueDrop, value, size);
    case kConfigPacketQueueSize: return Store(&m_config.packetQueueSize, value, size);
    case kConfigPacketQueueDrop: return Store(&m_config.packetQueueDrop, value, size);
    case kConfigPixelFormat: return Store(&m_config.pixelFormat, value, size);
    case kConfigReserved: return Store(&m_config.reserved, value, size);
    case kConfigGop: return Store(&m_config.gop, value, size);
    case kConfigSvc: {
      // value points to a SvcParams pointer, so size is that of a pointer, not of the record.
      SvcParams* params = nullptr;
      if (Store(&params, value, size) != kOk || !params) return kInvalidArg;
      CopySvcParams(*params, m_config.svc);
      return kOk;
    }
    default: return kInvalidArg;
  }
}

uint32_t EngineBase::GetConfig(uint32_t id, void* out, uint32_t size) {
  if (!out) return kInvalidArg;
  std::lock_guard<std::mutex> queue(m_queueLock);
  switch (id) {
    case kConfigLogLevel: return Load(m_config.logLevel, out, size);
    case kConfigFrameQueueSize: return Load(m_config.frameQueueSize, out, size);
    case kConfigFrameQueueDrop: return Load(m_config.frameQueueDrop, out, size);
    case kConfigPacketQueueSize: return Load(m_config.packetQueueSize, out, size);
    case kConfigPacketQueueDrop: return Load(m_config.packetQueueDrop, out, size);
    case kConfigPixelFormat: return Load(m_config.pixelFormat, out, size);
    case kConfigReserved: return Load(m_config.reserved, out, size);
    case kConfigGop: return Load(m_config.gop, out, size);
    case kConfigSvc: {
      SvcParams* params = nullptr;
      if (size != sizeof params) return kInvalidArg;
      // Here out is also an input: the caller puts the address of its own SvcParams in it, and the
      // settings are written through that pointer.
      std::memcpy(&params, out, sizeof params);
      if (!params) return kInvalidArg;
      CopySvcParams(m_config.svc, *params);
      return kOk;
    }
    default: return kInvalidArg;
  }
}

// Resets the configuration only; state, queues and allocators stay as they are.
void EngineBase::ResetConfig() {
  std::lock_guard<std::mutex> queue(m_queueLock);
  m_config = EngineConfig{};
  m_config.svc.Reset();
  m_logLevel.store(m_config.logLevel);
}

// The name decides which type the pointer is cast to, and an unknown name is ignored. Swapping an
// allocator while records are out would send them back to the wrong place.
void EngineBase::SetAllocator(Allocator* allocator) {
  if (!allocator || !allocator->Name()) return;
  std::lock_guard<std::mutex> queue(m_queueLock);
  if (std::strcmp(allocator->Name(), kPacketAllocatorName) == 0) {
    m_packetAllocator = static_cast<PacketBaseAllocator*>(allocator);
  } else if (std::strcmp(allocator->Name(), kFrameAllocatorName) == 0) {
    m_frameAllocator = static_cast<FrameBaseAllocator*>(allocator);
  }
}

void EngineBase::LogConfig() {
  LogF(kInfo, "config:frame_queue_size: %d", m_config.frameQueueSize);
  LogF(kInfo, "config:frame_queue_drop: %d", int(m_config.frameQueueDrop));
  LogF(kInfo, "config:packet_queue_size: %d", m_config.packetQueueSize);
  LogF(kInfo, "config:packet_queue_drop: %d", int(m_config.packetQueueDrop));
  LogF(kInfo, "config:gop: %d", int(m_config.gop));
  const int layers = m_config.svc.GetSpatialLayers();
  LogF(kInfo, "config:svc:slayers: %d", layers);
  for (int i = 0; i < layers; ++i) {
    const SvcSpatialParams* layer = m_config.svc.GetSpatialParams(uint32_t(i));
    LogF(kInfo, "config:svc:slayer(%d):dumpfile: %s", i, layer->GetDumpFile());
    LogF(kInfo, "config:svc:slayer(%d):tlayers: %d", i, int(layer->GetTemporalLayers()));
    LogF(kInfo, "config:svc:slayer(%d):width: %d", i, int(layer->GetWidth()));
    LogF(kInfo, "config:svc:slayer(%d):height: %d", i, int(layer->GetHeight()));
    LogF(kInfo, "config:svc:slayer(%d):fps: %d", i, int(layer->GetFps()));
    LogF(kInfo, "config:svc:slayer(%d):bps: %d", i, int(layer->GetBitrate()));
  }
}

// If any step fails, the dump files are closed and the state stays opened, so Prepare can be
// called again.
uint32_t EngineBase::Prepare() {
  std::lock_guard<std::mutex> call(m_callLock);
  std::lock_guard<std::mutex> queue(m_queueLock);
  if (m_state != kStateOpened) {
    LogF(kError, "state invalid(state:%d)", m_state);
    return kInvalidState;
  }
  LogConfig();
  const int layers = m_config.svc.GetSpatialLayers();
  for (int i = 0; i < layers; ++i) {
    const char* name = m_config.svc.GetSpatialParams(uint32_t(i))->GetDumpFile();
    if (name[0] == 0) continue;
    m_dumpFiles[size_t(i)] = std::fopen(name, "wb");
    if (!m_dumpFiles[size_t(i)]) {
      LogF(kError, "fail when Prepare because fopen fail");
      // A refused Prepare leaves nothing open behind it.
      CloseDumpFiles();
      return kFailed;
    }
  }
  const uint16_t maxFps = m_config.svc.GetMaxFps();
  // The gate caps the rate at 60 for itself, while _Prepare receives the configured value: 90
  // gives 60 here and 90 there.
  m_gate.SetMaxFps(maxFps);
  const uint32_t result = _Prepare(maxFps);
  if (result != kOk) {
    LogF(kError, "fail when _Prepare");
    CloseDumpFiles();
    return result;
  }
  m_state = kStatePrepared;
  LogF(kInfo, "prepare success(state:%d)", m_state);
  return kOk;
}

// Halves the weight of older values: an average of 10 and a new 20 give 15, and another 20 gives
// 17. Zero means nothing has been measured, so the first duration is taken as it is. Callers hold
// m_callLock, which keeps the load and the store together.
void EngineBase::UpdateAverage(int32_t durationMs) {
  const int32_t average = m_averageMs.load();
  m_averageMs.store(average == 0 ? durationMs : (durationMs + average) / 2);
}

int32_t EngineBase::AverageEncodeMs() { return m_averageMs.load(); }

// Sets one bit per spatial layer: 3 layers give (1 << 3) - 1 = 7. The request is kept in the
// engine rather than in the frame, so it survives a frame that is gated or dropped.
void EngineBase::HoldKeyRequest(const Frame* frame) {
  if (!frame->IsKeyFrame()) return;
  const uint32_t layers = m_config.svc.GetSpatialLayers();
  m_keyPending = uint8_t((1u << layers) - 1);
}

// Clears a layer's bit only when that layer delivered a key packet with data. With 7 pending, a
// key packet of layer 1 leaves 5, and the next frame is again requested as a key frame.
void EngineBase::MeetKeyRequests(SvcPacketBase& out) {
  for (uint32_t i = 0; i < out.GetCount(); ++i) {
    const PacketBase* packet = out.Entry(i);
    if (packet->IsKeyFrame() && packet->GetLength() != 0 && packet->GetSpatialId() < kMaxSpatial) {
      m_keyPending = uint8_t(m_keyPending & ~(1u << packet->GetSpatialId()));
    }
  }
}

void EngineBase::WriteDump(uint8_t spatialId, const uint8_t* data, uint32_t length) {
  if (spatialId >= m_dumpFiles.size() || !m_dumpFiles[spatialId]) return;
  std::fwrite(data, 1, length, m_dumpFiles[spatialId]);
}

// Holds both locks during the encode, so pushes and pops wait until it ends. svcPacket has to be a
// SvcPacketBase, as the cast below relies on it.
uint32_t EngineBase::Encode(Frame* frame, SvcPacket* svcPacket) {
  std::lock_guard<std::mutex> call(m_callLock);
  std::lock_guard<std::mutex> queue(m_queueLock);
  if (m_state != kStatePrepared) {
    LogF(kError, "fail when Encode because state invalid(state:%d)", m_state);
    return kInvalidState;
  }
  if (!frame || !svcPacket) return kInvalidArg;
  // Noted before the gate, so a gated key frame passes its request on to the next frame.
  HoldKeyRequest(frame);
  if (GateApplies() && !m_gate.Accept()) return kGated;
  auto* out = static_cast<SvcPacketBase*>(svcPacket);
  const bool callerKey = frame->IsKeyFrame();
  frame->SetKeyFrame(m_keyPending != 0);
  const int64_t start = MonotonicNs();
  const uint32_t result = _Encode(static_cast<FrameBase*>(frame), out);
  // Restored before the result is checked, so the caller finds its own flag again on failure too.
  frame->SetKeyFrame(callerKey);
  if (result != kOk) return result;
  MeetKeyRequests(*out);
  // Both times are cut to whole milliseconds first, so 1.9 ms to 2.1 ms counts as 1.
  const int32_t duration = int32_t(MonotonicNs() / 1000000 - start / 1000000);
  UpdateAverage(duration);
  LogF(kDebug, "encode frame counts: %d", int(out->GetCount()));
  for (uint32_t i = 0; i < out->GetCount(); ++i) {
    PacketBase* packet = out->Entry(i);
    LogF(kDebug, "encode one frame(sid:%d, tid:%d, iskey:%d, len:%d, du:%d)", int(packet->GetSpatialId()),
         int(packet->GetTemporalId()), int(packet->IsKeyFrame()), int(packet->GetLength()), duration);
    if (packet->GetData()) WriteDump(packet->GetSpatialId(), packet->GetData(), packet->GetLength());
  }
  return kOk;
}

// Can return null, or a record whose GetData is null, so callers test both.
FrameBase* EngineBase::NewFrame(uint32_t capacity) {
  return m_frameAllocator ? m_frameAllocator->Alloc(capacity) : new (std::nothrow) FrameBase(capacity);
}

PacketBase* EngineBase::NewPacket(uint32_t capacity) {
  return m_packetAllocator ? m_packetAllocator->Alloc(capacity) : new (std::nothrow) PacketBase(capacity);
}

// Mirrors the choice in NewFrame: pool records go to the pool, the others are deleted.
void EngineBase::GiveBack(FrameBase* frame) {
  if (m_frameAllocator) {
    m_frameAllocator->Free(frame);
  } else {
    delete frame;
  }
}

void EngineBase::GiveBack(PacketBase* packet) {
  if (m_packetAllocator) {
    m_packetAllocator->Free(packet);
  } else {
    delete packet;
  }
}

uint32_t EngineBase::CreateFrame(Frame** frame) {
  if (!frame) return kInvalidArg;
  std::lock_guard<std::mutex> queue(m_queueLock);
  if (m_state != kStatePrepared) {
    LogF(kError, "fail when CreateFrame because state invalid");
    return kInvalidState;
  }
  if (m_config.pixelFormat != 0) {
    LogF(kError, "fail when CreateFrame because pix format unsupport");
    return kFailed;
  }
  // Sized for the largest width and height of the layers, so 1280x720 gives 1382400 bytes of I420.
  const uint32_t capacity = uint32_t(m_config.svc.GetMaxWidth()) * m_config.svc.GetMaxHeight() * 3 / 2;
  FrameBase* created = NewFrame(capacity);
  if (!created) {
    LogF(kError, "fail when CreateFrame because new FrameBase fail");
    return kFailed;
  }
  if (!created->GetData()) {
    LogF(kError, "fail when CreateFrame because FrameBase is invalid");
    GiveBack(created);
    return kFailed;
  }
  *frame = created;
  return kOk;
}

// The caller holds the lock, which the wait releases while sleeping. kOk means only that the
// thread woke up, possibly without cause, so callers loop and check state and queues again.
uint32_t EngineBase::WaitFor(QueueLock& lock, std::condition_variable& cv, int32_t timeout, const char* operation) {
  if (timeout == 0) return kWouldBlock;
  if (timeout > 0) {
    LogF(kError, "fail when %s because unsupport timeout > 0", operation);
    return kInvalidArg;
  }
  cv.wait(lock);
  return kOk;
}

// With kOk, a frame that has its own buffer (Capacity not 0) now belongs to the engine, while a
// frame that only wraps the caller's data is copied and stays with the caller. With any other
// result the frame was not taken.
uint32_t EngineBase::PushFrame(int32_t timeout, Frame* frame) {
  if (!frame || frame->GetLength() == 0 || !frame->GetData()) {
    LogF(kError, "fail when PushFrame because params invalid");
    return kInvalidArg;
  }
  auto* given = static_cast<FrameBase*>(frame);
  QueueLock lock(m_queueLock);
  bool gated = false;
  for (;;) {
    if (m_state != kStatePrepared) {
      LogF(kError, "fail when PushFrame because state invalid(state:%d)", m_state);
      return kInvalidState;
    }
    const bool room = int64_t(m_frames.size()) < m_config.frameQueueSize;
    // The test for an empty queue matters when the configured size is 0: there is no oldest frame
    // to remove, so the call goes on to WaitFor.
    const bool replacing = !room && m_config.frameQueueDrop && !m_frames.empty();
    // The gate is asked once, before a queued frame makes way: a frame it refuses must not
    // cost the queue the frame that passed it, which may be the layer's only one.
    if ((room || replacing) && !gated) {
      gated = true;
      HoldKeyRequest(given);
      if (GateApplies() && !m_gate.Accept()) {
        // A gated frame counts as handled: it is released if the engine was given it, and the
        // caller sees kOk.
        if (given->Capacity() != 0) GiveBack(given);
        return kOk;
      }
    }
    if (room) {
      if (given->Capacity() != 0) {
        m_frames.push_back(given);
      } else {
        FrameBase* copy = NewFrame(given->GetLength());
        if (!copy) {
          LogF(kError, "fail when PushFrame because new FrameBase fail");
          return kFailed;
        }
        if (!copy->GetData()) {
          GiveBack(copy);
          LogF(kError, "fail when PushFrame because FrameBase is not available");
          return kFailed;
        }
        copy->SetKeyFrame(given->IsKeyFrame());
        copy->SetLength(given->GetLength());
        std::memcpy(copy->GetData(), given->GetData(), given->GetLength());
        m_frames.push_back(copy);
      }
      m_frameAvailable.notify_one();
      return kOk;
    }
    if (replacing) {
      // The oldest frame makes way and the next round finds room. A key request it carried is not
      // lost, since m_keyPending holds it.
      GiveBack(m_frames.front());
      m_frames.pop_front();
      m_frameSpace.notify_one();
      continue;
    }
    const uint32_t waited = WaitFor(lock, m_frameSpace, timeout, "PushFrame");
    if (waited != kOk) return waited;
  }
}

// The oldest packet goes out first and then belongs to the caller, who returns it to the packet
// allocator.
uint32_t EngineBase::PopPacket(int32_t timeout, Packet** packet) {
  if (!packet) return kInvalidArg;
  QueueLock lock(m_queueLock);
  for (;;) {
    if (m_state != kStatePrepared) {
      LogF(kError, "fail when PopPacket because state invalid(state:%d)", m_state);
      return kInvalidState;
    }
    if (!m_packets.empty()) {
      *packet = m_packets.front();
      m_packets.pop_front();
      m_packetSpace.notify_one();
      return kOk;
    }
    const uint32_t waited = WaitFor(lock, m_packetAvailable, timeout, "PopPacket");
    if (waited != kOk) return waited;
  }
}

// Works in three steps: take a frame under m_queueLock, encode under m_callLock alone, then queue
// the packets under both.
uint32_t EngineBase::Dispatch(int32_t timeout) {
  FrameBase* frame = nullptr;
  {
    QueueLock lock(m_queueLock);
    for (;;) {
      if (m_state != kStatePrepared) {
        LogF(kError, "fail when Dispatch because state invalid(state:%d)", m_state);
        return kInvalidState;
      }
      // Room is checked once per frame, not per packet: with a limit of 4, 3 packets queued and 3
      // more from this frame, the queue grows to 6.
      if (!m_frames.empty() && int64_t(m_packets.size()) < m_config.packetQueueSize) {
        frame = m_frames.front();
        m_frames.pop_front();
        m_frameSpace.notify_one();
        // The flag comes from the pending bits, so this frame also answers requests from frames
        // that were gated or replaced.
        frame->SetKeyFrame(m_keyPending != 0);
        break;
      }
      if (!m_frames.empty() && m_config.packetQueueDrop && !m_packets.empty()) {
        GiveBack(m_packets.front());
        m_packets.pop_front();
        m_packetSpace.notify_one();
        continue;
      }
      // Waits for what is missing: a frame if there is none, otherwise space for packets.
      std::condition_variable& cv = m_frames.empty() ? m_frameAvailable : m_packetSpace;
      const uint32_t waited = WaitFor(lock, cv, timeout, "Dispatch");
      if (waited != kOk) return waited;
    }
  }
  std::lock_guard<std::mutex> call(m_callLock);
  QueueLock lock(m_queueLock);
  // Neither lock was held for a moment, so Close may have run. This frame had already left
  // m_frames, so Close could not release it and it is returned here.
  if (m_state != kStatePrepared) {
    LogF(kError, "fail when Dispatch because state invalid");
    GiveBack(frame);
    return kInvalidState;
  }
  // Callers can push and pop during the encode, while m_callLock keeps Close from tearing the
  // encoder down under it.
  lock.unlock();
  SvcPacketBase out;
  const int64_t start = MonotonicNs();
  const uint32_t result = _Encode(frame, &out);
  lock.lock();
  // The pending key bits are left set on this path, so the next frame asks for a key frame again.
  if (result != kOk) {
    GiveBack(frame);
    return result;
  }
  MeetKeyRequests(out);
  const int32_t duration = int32_t(MonotonicNs() / 1000000 - start / 1000000);
  UpdateAverage(duration);
  LogF(kDebug, "encode frame counts: %d", int(out.GetCount()));
  for (uint32_t i = 0; i < out.GetCount(); ++i) {
    const PacketBase* entry = out.Entry(i);
    // An empty entry is passed over and the remaining layers are still delivered.
    if (entry->GetLength() == 0 || !entry->GetData()) {
      LogF(kError, "some packet invalid after encode when dispatch[len:%d, ptr:%p]", int(entry->GetLength()),
           static_cast<void*>(entry->GetData()));
      continue;
    }
    // out ends with this call, so the queue gets records of its own.
    PacketBase* packet = NewPacket(entry->GetLength());
    if (!packet) {
      LogF(kError, "fail when Dispatch because new PacketBase fail");
      // Packets queued in earlier rounds stay available to PopPacket.
      GiveBack(frame);
      return kFailed;
    }
    if (!packet->GetData()) {
      GiveBack(packet);
      LogF(kError, "fail when Dispatch because PacketBase is not available");
      GiveBack(frame);
      return kFailed;
    }
    packet->SetSpatialId(entry->GetSpatialId());
    packet->SetTemporalId(entry->GetTemporalId());
    packet->SetLength(entry->GetLength());
    std::memcpy(packet->GetData(), entry->GetData(), entry->GetLength());
    packet->SetKeyFrame(entry->IsKeyFrame());
    m_packets.push_back(packet);
    m_packetAvailable.notify_one();
    LogF(kDebug, "encode one frame(sid:%d, tid:%d, iskey:%d, len:%d, du:%d)", int(packet->GetSpatialId()),
         int(packet->GetTemporalId()), int(packet->IsKeyFrame()), int(packet->GetLength()), duration);
    WriteDump(packet->GetSpatialId(), packet->GetData(), packet->GetLength());
  }
  GiveBack(frame);
  return kOk;
}

// Clearing the pointers makes a second call harmless and turns WriteDump into a no-op.
void EngineBase::CloseDumpFiles() {
  for (FILE*& file : m_dumpFiles) {
    if (file) std::fclose(file);
    file = nullptr;
  }
}

// Works from any state and may be repeated. Taking m_callLock first means a running encode
// finishes before anything is released. Frames and packets still queued are discarded; packets
// already popped stay with their holder.
void EngineBase::Close() {
  std::lock_guard<std::mutex> call(m_callLock);
  std::lock_guard<std::mutex> queue(m_queueLock);
  m_state = kStateClosed;
  m_keyPending = 0;
  LogF(kInfo, "close(state:%d)", m_state);
  for (FrameBase* frame : m_frames) GiveBack(frame);
  // Emptied after the release so that the destructor does not return the same records again.
  m_frames.clear();
  for (PacketBase* packet : m_packets) GiveBack(packet);
  m_packets.clear();
  CloseDumpFiles();
  LogF(kInfo, "average encode duration: %d", int(m_averageMs.load()));
  _Close();
  // Wakes all waiters on every condition. They see the closed state set above and return
  // kInvalidState, so a thread blocked in Dispatch can end.
  m_frameAvailable.notify_all();
  m_frameSpace.notify_all();
  m_packetAvailable.notify_all();
  m_packetSpace.notify_all();
}

int32_t EngineBase::GetState() {
  std::lock_guard<std::mutex> queue(m_queueLock);
  return m_state;
}

}  // namespace qvt::stsvcencoder
