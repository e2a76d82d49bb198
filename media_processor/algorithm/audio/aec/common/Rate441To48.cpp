#include "media_processor/algorithm/audio/aec/common/Rate441To48.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"
#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerKernels.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerTables.h"

namespace {

constexpr int kKept = 15;
constexpr int kRoom = kRate441To48HistoryLength - kKept;

struct RateDirection {
  int block;    // inputs per block
  int phases;   // outputs per block
  const int16_t* start;
  const int16_t (*taps)[16];
};

constexpr RateDirection kUp{147, 160, kRate441To48Start, kRate441To48Taps};
constexpr RateDirection kDown{160, 147, kRate48To441Start, kRate48To441Taps};

// Each phase's taps oldest sample first and where its 16 samples begin, for the vector
// sums; built once, read-only afterwards.
struct ForwardTaps {
  int32_t first[160];
  int16_t taps[160 * 16];
  explicit ForwardTaps(const RateDirection& d) {
    for (int k = 0; k < d.phases; ++k) {
      first[k] = d.start[k] - 15;
      for (int u = 0; u < 16; ++u) taps[16 * k + u] = d.taps[k][15 - u];
    }
  }
};

const ForwardTaps& ForwardTapsOf(const RateDirection& d) {
  static const ForwardTaps up(kUp), down(kDown);
  return &d == &kUp ? up : down;
}

void Interpolate(const RateDirection& d, const int16_t* history, int blocks, int16_t* out) {
  const AecSimd level = AecSimd_Current();
  if (level != AecSimd::Scalar) {
    const ForwardTaps& f = ForwardTapsOf(d);
    const InterpolatorJob job{history, d.block, d.phases, f.first, f.taps, blocks};
    level == AecSimd::Avx2 ? Interpolate_Avx2(job, out) : Interpolate_Sse2(job, out);
    return;
  }
  for (int b = 0; b < blocks; ++b) {
    for (int k = 0; k < d.phases; ++k) {
      const int16_t* newest = history + d.start[k] + d.block * b;
      int32_t sum = 0;
      for (int t = 0; t < 16; ++t) sum += (newest[-t] * d.taps[k][t]) >> 15;
      // The interpolators overshoot on full-scale input: saturate rather than wrap.
      out[d.phases * b + k] = Sat16(sum);
    }
  }
}

// One pass over at most kRoom inputs: append them after the kept history, interpolate
// every whole block, keep the last 15 inputs.
int ConvertChunk(const RateDirection& d, int16_t* history, const int16_t* in, int count, int16_t* out) {
  std::memcpy(history + kKept, in, sizeof(int16_t) * count);
  const int blocks = count / d.block;
  Interpolate(d, history, blocks, out);
  std::memmove(history, history + count, sizeof(int16_t) * kKept);
  return blocks * d.phases;
}

int Convert(const RateDirection& d, int16_t* history, const int16_t* in, int count, int16_t* out) {
  // Longer inputs go through in pieces of whole blocks that fit the history block.
  const int piece = kRoom / d.block * d.block;
  int written = 0;
  for (int done = 0; done < count;) {
    const int n = count - done > kRoom ? piece : count - done;
    written += ConvertChunk(d, history, in + done, n, out + written);
    done += n;
  }
  return written;
}

}  // namespace

int16_t* Rate441To48_Create() {
  ForwardTapsOf(kUp);  // build the shared tables here, not on the first audio block
  return new (std::nothrow) int16_t[kRate441To48HistoryLength]();
}

void Rate441To48_Free(int16_t* history) { delete[] history; }

int Rate441To48(int16_t* history, const int16_t* in, int count, int16_t* out, int* remainder) {
  if (remainder) *remainder = static_cast<int>(int64_t{count} * 480 % 441);  // in 64 bits: count x 480 leaves 32 bits from 4.5 million
  return Convert(kUp, history, in, count, out);
}

int Rate48To441(int16_t* history, const int16_t* in, int count, int16_t* out, int* remainder) {
  if (remainder) *remainder = static_cast<int>(int64_t{count} * 441 % 480);
  return Convert(kDown, history, in, count, out);
}
