#pragma once
// Cuts an H.264 or H.265 Annex B byte stream, fed in chunks of any size, into whole coded
// frames, each behind an 8-byte CodedFrameHeader.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// {974C7AEB-450B-41AB-B901-36F86C8F33C9}: what the AV environment is asked for.
inline constexpr IID IID_IVideoFrameParser = {
    0x974C7AEB, 0x450B, 0x41AB, {0xB9, 0x01, 0x36, 0xF8, 0x6C, 0x8F, 0x33, 0xC9}};

// The little-endian 64-bit word in front of each coded frame.
//   bits 0-3 codec id (3 H.264, 9 H.265), 4 key frame, 5 always 1, 8-19 width / 8,
//   20-31 height / 8, 32-58 low 27 bits of the millisecond tick when handed out.
struct CodedFrameHeader {
  uint64_t word;

  uint32_t CodecId() const { return uint32_t(word & 0xF); }
  bool Key() const { return (word >> 4) & 1; }
  bool Marker() const { return (word >> 5) & 1; }
  uint32_t Width8() const { return uint32_t((word >> 8) & 0xFFF); }
  uint32_t Height8() const { return uint32_t((word >> 20) & 0xFFF); }
  uint32_t Tick() const { return uint32_t((word >> 32) & 0x7FFFFFF); }
  // Bytes of extension after the word (bits 61-63).
  uint32_t ExtensionLength() const { return uint32_t(word >> 61); }

  // The word of a coded frame: marker set, sizes in units of 8, the tick's low 27 bits.
  static constexpr CodedFrameHeader Make(uint32_t codecId, bool key, uint32_t width, uint32_t height,
                                         uint32_t tick) {
    return CodedFrameHeader{uint64_t(codecId & 0xF) | (key ? uint64_t(1) << 4 : 0) | uint64_t(1) << 5 |
                            uint64_t(width / 8 & 0xFFF) << 8 | uint64_t(height / 8 & 0xFFF) << 20 |
                            uint64_t(tick & 0x7FFFFFF) << 32};
  }
  static CodedFrameHeader Read(const uint8_t* bytes) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return CodedFrameHeader{word};
  }
  void Write(uint8_t* bytes) const {
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(word >> (8 * i));
  }
};

class IVideoFrameParser : public IUnknown {
 public:
  // 'H264' or 'H265'; empties the parser. Returns 0.
  virtual HRESULT SetCodecType(uint32_t fourcc) = 0;
  // Appends the bytes; true when a whole frame is ready.
  virtual bool InputData(const uint8_t* data, uint32_t length) = 0;
  // The ready frame, header included, in place: valid until the next InputData or
  // RemoveFrame.
  virtual bool GetFrame(uint8_t** data, uint32_t* length) = 0;
  // Drops the frame GetFrame handed out; length must be the length it gave.
  virtual bool RemoveFrame(uint32_t length) = 0;

 protected:
  ~IVideoFrameParser() = default;
};
