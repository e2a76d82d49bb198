/*
 * Finds NAL units in H.264 and H.265 byte streams and tells from them whether a frame is a key
 * frame and how large the picture is. The type searches, key-frame tests and size parsers step
 * through the units with WalkNals, which shows a visitor each header byte until it answers. The
 * size parsers then run an H264BitReader over the first SPS in the standard's field order; one
 * field left out or read at the wrong width would shift those after it. Past the end the reader
 * yields zeros, and range checks turn down the huge values this produces.
 */
#include "Sonvix/WVideo/VideoBitstream.h"

#include <algorithm>

uint32_t H264BitReader::ReadBits(int n) {
  if (n < 1) return 0;
  n = std::min(n, 32);
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    // The missing low bits become zeros: 8 bits asked for with just 101 left give 10100000. A full
    // 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    if (cur >= end) return n - i >= 32 ? 0 : value << (n - i);
    --bitsLeft;
    value = (value << 1) | ((*cur >> bitsLeft) & 1u);
    if (bitsLeft == 0) NextByte();
  }
  return value;
}

void H264BitReader::NextByte() {
  zeros = *cur == 0 ? zeros + 1 : 0;
  ++cur;
  bitsLeft = 8;
  // After two zeros an 03 is the encoder's insertion, so 00 00 03 01 is read as 00 00 01. The
  // count restarts, as the zeros before the 03 must not count towards a later one.
  if (zeros >= 2 && cur < end && *cur == 3) {
    ++cur;
    zeros = 0;
  }
}

uint64_t H264BitReader::ReadUE() {
  int leading = 0;
  while (leading < 32 && ReadBits(1) == 0) ++leading;
  // For 00101 the two leading zeros give 4 - 1 = 3, and the two bits after the 1 add 1, making 4.
  // The cap of 32 ends the loop on exhausted data, where the result is 4294967295; results stay
  // below 2^33.
  return ((uint64_t(1) << leading) - 1) + ReadBits(leading);
}

int64_t H264BitReader::ReadSE() {
  const uint64_t code = ReadUE();
  // Odd codes are positive, even ones negative or zero: 1, 2, 3, 4 give 1, -1, 2, -2.
  return (code & 1) ? int64_t((code + 1) / 2) : -int64_t(code / 2);
}

int NextNalOffset(const uint8_t* position, const uint8_t* end) {
  const long size = end - position;
  // The bound guarantees a byte after the 01. In 00 00 00 01 67 the match is at i = 1 and the
  // result 4, the place of 67.
  for (long i = 0; i + 3 < size; ++i) {
    if (position[i + 2] > 1) {
      i += 2;  // no start code can hold this byte before its 01
      continue;
    }
    if (position[i] == 0 && position[i + 1] == 0 && position[i + 2] == 1) return int(i + 3);
  }
  return int(std::max(size, 0L));
}

namespace {

bool Listed(int type, const int* types, int count) {
  for (int i = 0; i < count; ++i) {
    if (types[i] == type) return true;
  }
  return false;
}

int H264Type(uint8_t header) { return header & 0x1F; }
int HevcType(uint8_t header) { return (header >> 1) & 0x3F; }

// Calls visit(header position) for each NAL unit until it answers other than -1.
template <class Visit>
int WalkNals(const uint8_t* data, int length, Visit visit) {
  if (!data || length <= 0) return -1;
  const uint8_t* end = data + length;
  const uint8_t* at = data + NextNalOffset(data, end);
  // Inside the loop the header byte is readable, and each step moves on: a match lies at least 3
  // bytes ahead, a miss leads to end.
  while (at < end) {
    const int answer = visit(at);
    if (answer != -1) return answer;
    at += NextNalOffset(at, end);
  }
  return -1;
}

int FindNal(const uint8_t* data, int length, const int* types, int count, int* offset, int (*typeOf)(uint8_t)) {
  int found = -1;
  int position = length;
  WalkNals(data, length, [&](const uint8_t* header) {
    const int type = typeOf(*header);
    if (!Listed(type, types, count)) return -1;
    found = type;
    // H.265 has a two-byte NAL header, so there this is the second header byte, not yet the
    // payload.
    position = int(header + 1 - data);
    return 1;
  });
  if (offset) *offset = std::max(position, 0);
  return found;
}

bool SideFits(int64_t side) { return side > 0 && side <= kMaxSpsSide; }

bool Report(int64_t w, int64_t h, int* width, int* height) {
  if (!SideFits(w) || !SideFits(h)) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

void SkipScalingList(H264BitReader& bits, int size) {
  int64_t last = 8;
  int64_t next = 8;
  for (int i = 0; i < size && next != 0 && !bits.AtEnd(); ++i) {
    // The double modulo keeps negative sums within 0 to 255: 8 - 10 = -2 gives 254. A 0 ends the
    // list, as no more deltas are coded after it.
    next = ((last + bits.ReadSE()) % 256 + 256) % 256;
    if (next != 0) last = next;
  }
}

// Profiles whose SPS carries the chroma format, bit depths and scaling lists. Sorting a profile
// wrongly would misread the fields after the set id.
bool HasChromaFields(uint32_t profile) {
  switch (profile) {
    case 44: case 83: case 86: case 100: case 110: case 118: case 122: case 128: case 138: case 144: case 244:
      return true;
    default:
      return false;
  }
}

}  // namespace

int H264_FindNalOfTypes(const uint8_t* data, int length, const int* types, int count, int* offset) {
  return FindNal(data, length, types, count, offset, H264Type);
}

int HEVC_FindNalOfTypes(const uint8_t* data, int length, const int* types, int count, int* offset) {
  return FindNal(data, length, types, count, offset, HevcType);
}

bool FindStartCode(const uint8_t* data, int length, int* offset) {
  if (!data || length < 3) return false;
  for (int i = 0; i + 2 < length; ++i) {
    if (data[i + 2] > 1) {
      i += 2;
      continue;
    }
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      // This is the first zero of the three-byte code, so 00 00 00 01 gives 1. Unlike in
      // NextNalOffset, a code at the very end counts.
      if (offset) *offset = i;
      return true;
    }
  }
  return false;
}

bool H264_IsKeyFrame(const uint8_t* data, int length) {
  return WalkNals(data, length, [](const uint8_t* header) {
           const int type = H264Type(*header);
           // The first slice decides, and parameter sets before it are passed over: types 7, 8, 5
           // give true. A stream with neither 5 nor 1 gives false.
           return type == 5 ? 1 : type == 1 ? 0 : -1;
         }) == 1;
}

bool HEVC_IsKeyFrame(const uint8_t* data, int length) {
  return WalkNals(data, length, [](const uint8_t* header) {
           const int type = HevcType(*header);
           // 16 to 23 are the random access pictures, 0 to 9 the ordinary ones; parameter sets (32
           // to 34) are passed over.
           return (type >= 16 && type <= 23) ? 1 : type <= 9 ? 0 : -1;
         }) == 1;
}

bool H264_ParseSpsSize(const uint8_t* data, int length, int* width, int* height) {
  if (!data || length <= 0 || !width || !height) return false;
  const uint8_t* sps = nullptr;
  WalkNals(data, length, [&](const uint8_t* header) {
    if (H264Type(*header) != 7) return -1;
    sps = header + 1;
    return 1;
  });
  if (!sps) return false;
  H264BitReader bits(sps, data + length);
  const uint32_t profile = bits.ReadBits(8);
  bits.ReadBits(6 + 2);  // constraint flags, reserved bits
  bits.ReadBits(8);      // level_idc
  bits.ReadUE();         // seq_parameter_set_id
  if (HasChromaFields(profile)) {
    const uint64_t chroma = bits.ReadUE();
    if (chroma == 3) bits.ReadBits(1);
    bits.ReadUE();
    bits.ReadUE();
    bits.ReadBits(1);
    if (bits.ReadBits(1)) {
      // The first six lists are 4x4 with 16 entries, the others 8x8 with 64; 4:4:4 has four more
      // of these.
      const int lists = chroma == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        if (bits.ReadBits(1)) SkipScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }
  bits.ReadUE();  // log2_max_frame_num_minus4
  const uint64_t pocType = bits.ReadUE();
  if (pocType == 0) {
    bits.ReadUE();
  } else if (pocType == 1) {
    bits.ReadBits(1);
    bits.ReadUE();
    bits.ReadUE();
    const uint64_t cycle = bits.ReadUE();
    if (cycle > 255) return false;  // the standard's limit; beyond it the SPS is garbage
    for (uint64_t i = 0; i < cycle; ++i) bits.ReadUE();
  }
  bits.ReadUE();     // max_num_ref_frames
  bits.ReadBits(1);  // gaps_in_frame_num_value_allowed_flag
  // In 64 bits the + 1 cannot wrap: exhausted data reads as 4294967295, becomes 4294967296 and
  // fails the side check below.
  const uint64_t widthMbs = bits.ReadUE() + 1;
  const uint64_t heightUnits = bits.ReadUE() + 1;
  const int frameMbsOnly = int(bits.ReadBits(1));
  if (!frameMbsOnly) bits.ReadBits(1);
  bits.ReadBits(1);  // direct_8x8_inference_flag
  if (widthMbs > uint64_t(kMaxSpsSide) || heightUnits > uint64_t(kMaxSpsSide)) return false;
  int64_t w = int64_t(widthMbs) * 16;
  // Without frameMbsOnly the units are those of a field and count twice: 34 * 16 * 2 = 1088, as 68
  // * 16 in a frame-only stream.
  int64_t h = int64_t(heightUnits) * 16 * (2 - frameMbsOnly);
  if (bits.ReadBits(1)) {
    const uint64_t left = bits.ReadUE(), right = bits.ReadUE(), top = bits.ReadUE(), bottom = bits.ReadUE();
    const uint64_t limit = uint64_t(1) << 33;  // keeps the sums in range; the result check does the rest
    if (left > limit || right > limit || top > limit || bottom > limit) return false;
    w -= 2 * int64_t(left + right);
    h -= 2 * (2 - frameMbsOnly) * int64_t(top + bottom);
  }
  return Report(w, h, width, height);
}

bool HEVC_ParseSpsSize(const uint8_t* data, int length, int* width, int* height) {
  if (!data || length <= 0 || !width || !height) return false;
  const uint8_t* end = data + length;
  const uint8_t* sps = nullptr;
  WalkNals(data, length, [&](const uint8_t* header) {
    // The mask keeps the type bits in place, and type 33 shifted left by one is 0x42. The payload
    // starts after two header bytes, so sps lies beyond end when the data stop after the first;
    // the test behind the walk catches that.
    if ((*header & 0x7E) != 0x42) return -1;
    sps = header + 2;
    return 1;
  });
  if (!sps || sps > end) return false;
  H264BitReader bits(sps, end);
  bits.ReadBits(4);  // sps_video_parameter_set_id
  const int subLayers = int(bits.ReadBits(3));
  if (subLayers > 6) return false;
  bits.ReadBits(1);
  bits.ReadBits(32);  // general profile fields: 88 bits
  bits.ReadBits(32);
  bits.ReadBits(24);
  bits.ReadBits(8);   // general_level_idc
  bool profilePresent[8] = {};
  bool levelPresent[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profilePresent[i] = bits.ReadBits(1) != 0;
    levelPresent[i] = bits.ReadBits(1) != 0;
  }
  if (subLayers > 0) {
    // Pads the flags to 16 bits: 2 sub-layers have 4 flag bits and 6 * 2 bits of padding.
    for (int i = subLayers; i < 8; ++i) bits.ReadBits(2);
  }
  for (int i = 0; i < subLayers; ++i) {
    if (profilePresent[i]) {
      bits.ReadBits(32);
      bits.ReadBits(32);
      bits.ReadBits(24);
    }
    if (levelPresent[i]) bits.ReadBits(8);
  }
  if (bits.ReadUE() > 15) return false;
  const uint64_t chroma = bits.ReadUE();
  if (chroma >= 4) return false;
  if (chroma == 3) bits.ReadBits(1);
  // Counted in luma samples, not in macroblocks as in H.264, so no factor of 16 follows.
  const uint64_t lumaWidth = bits.ReadUE();
  const uint64_t lumaHeight = bits.ReadUE();
  if (lumaWidth > uint64_t(kMaxSpsSide) || lumaHeight > uint64_t(kMaxSpsSide)) return false;
  int64_t w = int64_t(lumaWidth);
  int64_t h = int64_t(lumaHeight);
  if (bits.ReadBits(1)) {
    const uint64_t left = bits.ReadUE(), right = bits.ReadUE(), top = bits.ReadUE(), bottom = bits.ReadUE();
    const uint64_t limit = uint64_t(1) << 33;
    if (left > limit || right > limit || top > limit || bottom > limit) return false;
    const int64_t unitX = chroma == 3 ? 1 : 2;
    const int64_t unitY = chroma <= 1 ? 2 : 1;
    w -= unitX * int64_t(left + right);
    h -= unitY * int64_t(top + bottom);
  }
  return Report(w, h, width, height);
}
