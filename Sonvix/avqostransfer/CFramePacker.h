#pragma once
// Packs variable-length video samples into units of one fixed length (the FEC frame
// length); every unit becomes one FEC source frame. Inside a unit a sample is carried
// as blocks, all little-endian:
//   first block   [1 key / 2 other][piece 0][u16 length incl. 8-byte header][u32 total]
//   continuation  [3][piece, previous + 1 mod 256][u16 length incl. 4-byte header]
//   padding       [4][0][u16 rest of the unit]   (only the type byte when < 4 bytes remain)
// The sample's last byte is always held back into the next unit, so a unit is emitted
// from inside WriteSample, or by FlushIfIdle once no sample followed for a while (else
// a stream's last sample would never leave). Every call holds the packer's lock and
// OnPacket runs under it: the callback must not call back into the packer.
#include <cstdint>
#include <memory>

#include "base/WLock.h"

namespace avqos_transfer {

class IFramePacketCallback {
 public:
  virtual ~IFramePacketCallback() = default;
  // One finished unit of exactly the frame length.
  virtual void OnPacket(const uint8_t* unit, int length) = 0;
};

class CFramePacker {
 public:
  static constexpr int kMaxFrameLen = 1000;
  // Below this a unit cannot hold a first block header and the held-back byte.
  static constexpr int kMinFrameLen = 14;
  static constexpr int kBufferBytes = 1032;

  CFramePacker();
  virtual ~CFramePacker() = default;
  CFramePacker(const CFramePacker&) = delete;
  CFramePacker& operator=(const CFramePacker&) = delete;

  void SetCallback(IFramePacketCallback* callback) { m_callback = callback; }
  // A length outside 14 to 1000 is refused (logged); the old one stays.
  void SetFrameLen(int length);
  void WriteSample(int keyFlag, const uint8_t* data, int length);
  // Pads and emits the held unit when no sample came for idleMs; true when it did.
  bool FlushIfIdle(uint32_t now, uint32_t idleMs);
  void Reset();

  void SetStmId(int stmid) { m_stmid = stmid; }
  int FrameLen();
  int Used();

 private:
  void Resplit();
  void FinishUnit();
  void Emit(const uint8_t* unit);

  IFramePacketCallback* m_callback = nullptr;
  WBASELIB::WLock m_lock;
  int m_frameLen = 0;
  std::unique_ptr<uint8_t[]> m_buffer;
  int m_used = 0;
  int m_stmid = 0;
  uint32_t m_lastWrite = 0;
};

class IFrameUnPackCallback {
 public:
  virtual ~IFrameUnPackCallback() = default;
  virtual void OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) = 0;
};

// Rebuilds the samples from the units of CFramePacker, in order. After any gap it waits
// for the next key frame. No lock: it runs inside its owner's receive path.
class CFrameUnPacket {
 public:
  static constexpr uint32_t kMaxSample = 0x1FFFFF;

  explicit CFrameUnPacket(IFrameUnPackCallback* callback = nullptr);
  virtual ~CFrameUnPacket() = default;

  void SetCallback(IFrameUnPackCallback* callback) { m_callback = callback; }
  void WriteFrame(const uint8_t* unit, uint32_t length);
  void Reset();
  bool CheckBuffer(uint32_t length);

  void SetStmId(uint32_t stmid) { m_stmid = stmid; }
  int32_t ErrorCount() const { return m_errors; }
  bool Skipping() const { return m_skip; }

 private:
  IFrameUnPackCallback* m_callback;
  std::unique_ptr<uint8_t[]> m_buffer;
  uint32_t m_capacity = 0;
  bool m_skip = true;
  uint32_t m_expected = 0;
  uint32_t m_assembled = 0;
  uint8_t m_frameType = 0;
  uint8_t m_lastPiece = 0;
  int32_t m_errors = 0;
  uint32_t m_stmid = 0;
};

}  // namespace avqos_transfer
