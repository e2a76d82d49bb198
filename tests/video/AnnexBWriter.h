#pragma once
// Hand-made Annex B streams for the bitstream and frame-parser tests: a bit writer for
// parameter sets and NAL units behind 3- or 4-byte start codes.
#include <cstdint>
#include <vector>

namespace annexb {

class BitWriter {
 public:
  BitWriter& Bits(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(int((value >> i) & 1));
    return *this;
  }
  BitWriter& UE(uint64_t value) {
    const uint64_t code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    Bits(0, length);
    return Bits(code, length + 1);
  }
  BitWriter& SE(int64_t value) { return UE(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
  // The stop bit and the zero bits up to the byte boundary.
  std::vector<uint8_t> Finish() {
    Bit(1);
    while (m_bit != 0) Bit(0);
    return m_bytes;
  }

 private:
  void Bit(int bit) {
    if (m_bit == 0) m_bytes.push_back(0);
    if (bit) m_bytes.back() |= uint8_t(0x80 >> m_bit);
    m_bit = (m_bit + 1) % 8;
  }
  std::vector<uint8_t> m_bytes;
  int m_bit = 0;
};

// Start code (3 or 4 bytes), header bytes, payload.
inline void AppendNal(std::vector<uint8_t>* stream, std::vector<uint8_t> header, const std::vector<uint8_t>& payload,
                      int startCodeBytes = 4) {
  if (startCodeBytes == 4) stream->push_back(0);
  stream->insert(stream->end(), {0, 0, 1});
  stream->insert(stream->end(), header.begin(), header.end());
  stream->insert(stream->end(), payload.begin(), payload.end());
}

struct H264Sps {
  int profile = 66;
  uint64_t widthMbsMinus1 = 119;
  uint64_t heightUnitsMinus1 = 67;
  bool frameMbsOnly = true;
  bool crop = true;
  uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 4;
  int pocType = 0;
  bool scalingLists = false;  // profile 100 only: writes two lists, one of them cut short
};

inline std::vector<uint8_t> H264SpsPayload(const H264Sps& sps) {
  BitWriter bits;
  bits.Bits(uint64_t(sps.profile), 8).Bits(0, 8).Bits(40, 8).UE(0);
  if (sps.profile == 100) {
    bits.UE(1).UE(0).UE(0).Bits(0, 1).Bits(sps.scalingLists ? 1 : 0, 1);
    if (sps.scalingLists) {
      for (int list = 0; list < 8; ++list) {
        const bool present = list == 0 || list == 6;
        bits.Bits(present ? 1 : 0, 1);
        if (list == 0) {
          for (int i = 0; i < 16; ++i) bits.SE(i % 2 ? -3 : 5);  // a full list of 16
        } else if (list == 6) {
          bits.SE(-8);  // next scale 0: the default list, one delta only
        }
      }
    }
  }
  bits.UE(0).UE(uint64_t(sps.pocType));
  if (sps.pocType == 0) bits.UE(2);
  if (sps.pocType == 1) bits.Bits(0, 1).SE(-1).SE(2).UE(2).SE(1).SE(-1);
  bits.UE(1).Bits(0, 1).UE(sps.widthMbsMinus1).UE(sps.heightUnitsMinus1).Bits(sps.frameMbsOnly ? 1 : 0, 1);
  if (!sps.frameMbsOnly) bits.Bits(0, 1);
  bits.Bits(1, 1).Bits(sps.crop ? 1 : 0, 1);
  if (sps.crop) bits.UE(sps.cropLeft).UE(sps.cropRight).UE(sps.cropTop).UE(sps.cropBottom);
  bits.Bits(0, 1);  // no VUI
  return bits.Finish();
}

struct HevcSps {
  int subLayersMinus1 = 0;
  uint64_t chroma = 1;
  uint64_t width = 1920, height = 1088;
  bool window = true;
  uint64_t left = 0, right = 0, top = 0, bottom = 4;
};

inline std::vector<uint8_t> HevcSpsPayload(const HevcSps& sps) {
  BitWriter bits;
  bits.Bits(0, 4).Bits(uint64_t(sps.subLayersMinus1), 3).Bits(1, 1);
  bits.Bits(0x01, 8).Bits(0x60000000, 32).Bits(0x900000000000ull, 48).Bits(93, 8);  // general profile, level
  for (int i = 0; i < sps.subLayersMinus1; ++i) bits.Bits(1, 1).Bits(1, 1);
  if (sps.subLayersMinus1 > 0) {
    for (int i = sps.subLayersMinus1; i < 8; ++i) bits.Bits(0, 2);
  }
  for (int i = 0; i < sps.subLayersMinus1; ++i) bits.Bits(0x01, 8).Bits(0x60000000, 32).Bits(0x900000000000ull, 48).Bits(90, 8);
  bits.UE(0).UE(sps.chroma);
  if (sps.chroma == 3) bits.Bits(0, 1);
  bits.UE(sps.width).UE(sps.height).Bits(sps.window ? 1 : 0, 1);
  if (sps.window) bits.UE(sps.left).UE(sps.right).UE(sps.top).UE(sps.bottom);
  bits.UE(0).UE(0).UE(4);  // bit depths, log2_max_pic_order_cnt_lsb_minus4
  return bits.Finish();
}

}  // namespace annexb
