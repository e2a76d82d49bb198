#pragma once
// The SVC encoder engine library: raw I420 frames in, per-layer H.264 packets out. The
// interfaces keep their operations in slot order. Records belong to one holder at a time
// (the caller, an engine queue or an allocator pool) and are not locked; engines and
// allocators lock themselves and may be called from any thread.
#include <cstdint>

namespace qvt::stsvcencoder {

// Result codes of every engine operation.
constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidArg = 1;
constexpr uint32_t kInvalidState = 2;
constexpr uint32_t kWouldBlock = 3;
constexpr uint32_t kGated = 4;
constexpr uint32_t kFailed = 5;

constexpr uint32_t kMaxSpatial = 4;
constexpr uint32_t kMaxSvcPackets = 16;
constexpr uint32_t kDumpNameBytes = 512;

class Frame {
 public:
  virtual uint32_t SetLength(uint32_t length) = 0;
  virtual uint32_t SetData(uint8_t* data) = 0;
  virtual void SetKeyFrame(bool key) = 0;
  virtual uint32_t GetLength() const = 0;
  virtual uint8_t* GetData() const = 0;
  virtual bool IsKeyFrame() const = 0;

 protected:
  ~Frame() = default;
};

class Packet {
 public:
  virtual uint8_t GetSpatialId() const = 0;
  virtual uint8_t GetTemporalId() const = 0;
  virtual uint32_t GetLength() const = 0;
  virtual uint8_t* GetData() const = 0;
  virtual bool IsKeyFrame() const = 0;

 protected:
  ~Packet() = default;
};

class SvcPacket {
 public:
  virtual uint8_t GetCount() const = 0;
  virtual Packet* GetPacket(uint32_t index) = 0;

 protected:
  ~SvcPacket() = default;
};

class Allocator {
 public:
  virtual const char* Name() const = 0;
  // Gives an object of this allocator's record type back; null is ignored.
  virtual void Free(void* object) = 0;

 protected:
  ~Allocator() = default;
};

class SvcSpatialParams {
 public:
  virtual uint32_t SetDumpFile(const char* name) = 0;
  virtual uint32_t SetTemporalLayers(uint8_t count) = 0;
  virtual uint32_t SetWidth(uint16_t width) = 0;
  virtual uint32_t SetHeight(uint16_t height) = 0;
  virtual uint32_t SetFps(uint16_t fps) = 0;
  virtual uint32_t SetBitrate(uint32_t bps) = 0;
  virtual const char* GetDumpFile() const = 0;
  virtual uint8_t GetTemporalLayers() const = 0;
  virtual uint16_t GetWidth() const = 0;
  virtual uint16_t GetHeight() const = 0;
  virtual uint16_t GetFps() const = 0;
  virtual uint32_t GetBitrate() const = 0;

 protected:
  ~SvcSpatialParams() = default;
};

class SvcParams {
 public:
  virtual uint32_t SetSpatialLayers(uint8_t count) = 0;
  virtual uint8_t GetSpatialLayers() const = 0;
  virtual SvcSpatialParams* GetSpatialParams(uint32_t index) = 0;
  virtual uint8_t GetMaxTemporalLayers() const = 0;
  virtual uint16_t GetMaxWidth() const = 0;
  virtual uint16_t GetMaxHeight() const = 0;
  virtual uint16_t GetMaxFps() const = 0;
  virtual uint32_t GetMaxBitrate() const = 0;
  virtual uint32_t GetTotalBitrate() const = 0;

 protected:
  ~SvcParams() = default;
};

// Configuration ids of SetConfig and GetConfig, with the value sizes they take.
enum ConfigId : uint32_t {
  kConfigLogLevel = 0,         // int32
  kConfigFrameQueueSize = 1,   // int32
  kConfigFrameQueueDrop = 2,   // bool
  kConfigPacketQueueSize = 3,  // int32
  kConfigPacketQueueDrop = 4,  // bool
  kConfigPixelFormat = 5,      // int32, only 0 (I420)
  kConfigReserved = 6,         // int32
  kConfigGop = 7,              // uint16
  kConfigSvc = 8,              // SvcParams* (the pointer's size)
};

// Engine states.
constexpr int32_t kStateClosed = 0;
constexpr int32_t kStateOpened = 1;
constexpr int32_t kStatePrepared = 2;

class Engine {
 public:
  virtual uint32_t Open() = 0;
  virtual uint32_t SetConfig(uint32_t id, const void* value, uint32_t size) = 0;
  virtual uint32_t GetConfig(uint32_t id, void* out, uint32_t size) = 0;
  virtual void ResetConfig() = 0;
  virtual void SetAllocator(Allocator* allocator) = 0;
  virtual uint32_t Prepare() = 0;
  virtual uint32_t Encode(Frame* frame, SvcPacket* svcPacket) = 0;
  virtual uint32_t CreateFrame(Frame** frame) = 0;
  // timeout: below 0 waits without limit, 0 answers kWouldBlock at once, above 0 is refused.
  virtual uint32_t PushFrame(int32_t timeout, Frame* frame) = 0;
  virtual uint32_t PopPacket(int32_t timeout, Packet** packet) = 0;
  virtual uint32_t Dispatch(int32_t timeout) = 0;
  virtual void Close() = 0;
  virtual int32_t GetState() = 0;
  virtual const char* GetName() const = 0;

 protected:
  ~Engine() = default;
};

}  // namespace qvt::stsvcencoder

// Library functions: each answers null or does nothing for a name it does not know.
qvt::stsvcencoder::SvcParams* stsvc_params_new();
void stsvc_params_free(qvt::stsvcencoder::SvcParams* params);
qvt::stsvcencoder::Engine* stsvc_engine_new(const char* name);
// Destroys without closing: the owner closes first.
void stsvc_engine_free(qvt::stsvcencoder::Engine* engine);
void stsvc_frame_free(qvt::stsvcencoder::Frame* frame);
void stsvc_packet_free(qvt::stsvcencoder::Packet* packet);
qvt::stsvcencoder::Allocator* stsvc_allocator_new(const char* name, int32_t maxCount, int32_t maxBytes);
void stsvc_allocator_free(qvt::stsvcencoder::Allocator* allocator);
