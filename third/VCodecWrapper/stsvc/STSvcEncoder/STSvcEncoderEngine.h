#pragma once
// The engine base: state machine, configuration block, bounded frame and packet queues,
// frame-rate gate, dump files and logging; a back end supplies the hooks.
//
// Any thread may call any operation. m_queueLock guards the configuration, the state, both
// queues, the dump files and the four condition variables; m_callLock serialises Open,
// Prepare, Encode, Close and the encode step of Dispatch. When both are held, m_callLock
// is taken first. The hooks run with m_callLock held (and with m_queueLock too, except
// _Encode from Dispatch).
//
// A key-frame request (a pushed or encoded frame with its key flag set) is held per spatial
// layer until that layer has produced a key packet: the frame that carried it may be
// refused by the gate, replaced in a full queue or skipped by the back end's rate control,
// and the next frame encoded then carries the request instead.
//
// PushFrame asks the gate before a full queue that drops makes way, so a refused frame
// leaves the queued one in place.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcParams.h"
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcRecords.h"

namespace qvt::stsvcencoder {

// Monotonic milliseconds.
int64_t MonotonicMs();

// Refuses frames that would push the rate over its limit within a window of a second.
class FrameRateGate {
 public:
  void SetMaxFps(uint16_t fps);
  uint16_t MaxFps() const { return m_maxFps; }
  bool Accept();

 private:
  int64_t m_windowStart = -1;
  uint32_t m_count = 0;
  uint16_t m_maxFps = 15;
};

struct EngineConfig {
  int32_t logLevel = 1;
  int32_t frameQueueSize = 512;
  bool frameQueueDrop = false;
  int32_t packetQueueSize = 512;
  bool packetQueueDrop = false;
  int32_t pixelFormat = 0;
  int32_t reserved = 0;
  uint16_t gop = 60;
  SvcParamsBase svc;
};

class EngineBase : public Engine {
 public:
  EngineBase() = default;
  virtual ~EngineBase();
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  uint32_t Open() override;
  uint32_t SetConfig(uint32_t id, const void* value, uint32_t size) override;
  uint32_t GetConfig(uint32_t id, void* out, uint32_t size) override;
  void ResetConfig() override;
  void SetAllocator(Allocator* allocator) override;
  uint32_t Prepare() override;
  uint32_t Encode(Frame* frame, SvcPacket* svcPacket) override;
  uint32_t CreateFrame(Frame** frame) override;
  uint32_t PushFrame(int32_t timeout, Frame* frame) override;
  uint32_t PopPacket(int32_t timeout, Packet** packet) override;
  uint32_t Dispatch(int32_t timeout) override;
  void Close() override;
  int32_t GetState() override;
  const char* GetName() const override { return Name(); }

  // The running average encode time in milliseconds.
  int32_t AverageEncodeMs();

 protected:
  virtual void Log(int level, const char* text) = 0;
  virtual uint32_t _Open() = 0;
  virtual uint32_t _Prepare(uint16_t maxFps) = 0;
  virtual uint32_t _Encode(FrameBase* frame, SvcPacketBase* svcPacket) = 0;
  virtual void _Close() = 0;
  virtual const char* Name() const = 0;

  // For the hooks, which run under the locks.
  const EngineConfig& Config() const { return m_config; }
  // Formats within 512 bytes and logs when the level is within the configured one.
  void LogF(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  using QueueLock = std::unique_lock<std::mutex>;
  // Applies a time-out to a wait on `cv`: kOk after waking, else the code to answer.
  uint32_t WaitFor(QueueLock& lock, std::condition_variable& cv, int32_t timeout, const char* operation);
  bool GateApplies() const { return m_config.svc.GetMaxFps() < 30; }
  FrameBase* NewFrame(uint32_t capacity);
  PacketBase* NewPacket(uint32_t capacity);
  void GiveBack(FrameBase* frame);
  void GiveBack(PacketBase* packet);
  void CloseDumpFiles();
  void WriteDump(uint8_t spatialId, const uint8_t* data, uint32_t length);
  void UpdateAverage(int32_t durationMs);
  void LogConfig();
  // Under m_queueLock: a key flag on `frame` asks every configured layer for a key frame.
  void HoldKeyRequest(const Frame* frame);
  // Under m_queueLock: layers that produced a key packet have had their request met.
  void MeetKeyRequests(SvcPacketBase& out);

  EngineConfig m_config;
  FrameBaseAllocator* m_frameAllocator = nullptr;
  PacketBaseAllocator* m_packetAllocator = nullptr;
  FrameRateGate m_gate;
  std::vector<FILE*> m_dumpFiles = std::vector<FILE*>(kMaxSpatial, nullptr);
  std::deque<FrameBase*> m_frames;
  std::deque<PacketBase*> m_packets;
  std::mutex m_queueLock;
  std::mutex m_callLock;
  std::atomic<int32_t> m_averageMs{0};
  std::condition_variable m_frameAvailable;
  std::condition_variable m_frameSpace;
  std::condition_variable m_packetAvailable;
  std::condition_variable m_packetSpace;
  int32_t m_state = kStateClosed;
  uint8_t m_keyPending = 0;  // one bit per spatial layer still owed a key frame
  std::atomic<int32_t> m_logLevel{1};  // mirrors m_config.logLevel for lock-free reads
};

}  // namespace qvt::stsvcencoder
