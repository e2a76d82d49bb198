#pragma once
// Stateless helpers over H.264 and H.265 Annex B byte streams (NAL units behind 00 00 01
// or 00 00 00 01): NAL stepping and search, key-frame tests and the picture size of a
// sequence parameter set. They work in place on the caller's bytes, which may come from
// another participant, and allocate nothing. Any thread may call them.
#include <cstdint>

// Reads bits most significant first. The 03 of each 00 00 03 is passed over, as encoders
// put one wherever the fields would hold 00 00 00 to 00 00 03 (x265's profile fields do).
struct H264BitReader {
  const uint8_t* start;
  const uint8_t* cur;
  const uint8_t* end;
  int bitsLeft;  // bits of *cur not yet read, 8 down to 1
  int zeros = 0;  // zero bytes read in a row

  H264BitReader(const uint8_t* data, const uint8_t* stop) : start(data), cur(data), end(stop), bitsLeft(8) {}
  // n from 1 to 32 (0 for less). Bits past the end read as 0 and end the read.
  uint32_t ReadBits(int n);
  // ue(v); se(v) fields are skipped with it too, as they take the same bits.
  uint64_t ReadUE();
  int64_t ReadSE();
  bool AtEnd() const { return cur >= end; }

 private:
  void NextByte();
};

// Distance from position to the byte after the next 00 00 01 whose 01 lies at least two
// bytes on and has a byte after it; the distance to end when there is none.
int NextNalOffset(const uint8_t* position, const uint8_t* end);
// The first NAL unit whose type is listed: its type, and in *offset the position after its
// header byte. -1 and *offset = length when there is none.
int H264_FindNalOfTypes(const uint8_t* data, int length, const int* types, int count, int* offset);
int HEVC_FindNalOfTypes(const uint8_t* data, int length, const int* types, int count, int* offset);
// The first position holding 00 00 01.
bool FindStartCode(const uint8_t* data, int length, int* offset);
bool H264_IsKeyFrame(const uint8_t* data, int length);
bool HEVC_IsKeyFrame(const uint8_t* data, int length);
// The cropped picture size of the first SPS. Fails, leaving the outputs alone, without an
// SPS or when a side is at or below 0 or above kMaxSpsSide.
constexpr int kMaxSpsSide = 16384;
bool H264_ParseSpsSize(const uint8_t* data, int length, int* width, int* height);
bool HEVC_ParseSpsSize(const uint8_t* data, int length, int* width, int* height);
