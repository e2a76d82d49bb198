/*
 * Converts 16-bit audio between rates in one or two fixed-ratio stages. Configure looks the
 * reduced ratio up in a table and creates the stages that entry needs. Process joins the samples
 * carried over from earlier calls with the new input, converts whole blocks and carries the rest,
 * so fewer than one block waits between calls.
 */
#include "media_processor/algorithm/audio/aec/common/AudioResampler.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include "media_processor/algorithm/audio/aec/common/PolyphaseResampler.h"
#include "media_processor/algorithm/audio/aec/common/Rate441To48.h"
#include "media_processor/algorithm/audio/aec/common/Resampler2x4x.h"

namespace {

enum class Op { None, Copy, Up2, Up4, Down2, Down4, Up6, Up3, Up32, Down3, Down32, Down6, Up441, Down441 };

// Blocks are the reduced ratio widened to whole steps of the converters, so a block never
// leaves samples inside a stage.
struct Kind {
  int in, out;      // reduced rates
  int block;        // input samples per block
  int mid;          // intermediate samples per block (two-step kinds), else 0
  int outBlock;     // output samples per block
  Op first, second;
};

// Type is the position in this table. From 8 to 44.1 kHz the ratio 2:11 takes 80 samples through
// 480 at 48 kHz to 441.
constexpr Kind kKinds[19] = {
    {1, 1, 1, 0, 1, Op::Copy, Op::None},         {1, 2, 8, 0, 16, Op::Up2, Op::None},
    {1, 3, 2, 0, 6, Op::Up3, Op::None},          {1, 4, 4, 0, 16, Op::Up4, Op::None},
    {1, 6, 1, 0, 6, Op::Up6, Op::None},          {2, 1, 16, 0, 8, Op::Down2, Op::None},
    {2, 3, 4, 0, 6, Op::Up32, Op::None},         {2, 11, 80, 480, 441, Op::Up6, Op::Down441},
    {3, 1, 12, 0, 4, Op::Down3, Op::None},       {3, 2, 6, 0, 4, Op::Down32, Op::None},
    {4, 1, 16, 0, 4, Op::Down4, Op::None},       {4, 11, 160, 480, 441, Op::Up3, Op::Down441},
    {6, 1, 12, 0, 2, Op::Down6, Op::None},       {8, 11, 320, 480, 441, Op::Up32, Op::Down441},
    {11, 2, 441, 480, 80, Op::Up441, Op::Down6}, {11, 4, 441, 480, 160, Op::Up441, Op::Down3},
    {11, 8, 441, 480, 320, Op::Up441, Op::Down32}, {11, 12, 147, 0, 160, Op::Up441, Op::None},
    {12, 11, 160, 0, 147, Op::Down441, Op::None},
};

bool UsesStage2(Op op) { return op == Op::Up2 || op == Op::Up4 || op == Op::Down2 || op == Op::Down4; }
bool UsesStage3(Op op) {
  return op == Op::Up6 || op == Op::Up3 || op == Op::Up32 || op == Op::Down3 || op == Op::Down32 || op == Op::Down6;
}
bool UsesStage441(Op op) { return op == Op::Up441 || op == Op::Down441; }

int RunOp(AudioResampler* r, Op op, const int16_t* in, int count, int16_t* out) {
  switch (op) {
    case Op::Copy:
      std::memcpy(out, in, sizeof(int16_t) * count);
      return count;
    case Op::Up2: return Resampler2x4x_Up2(r->Stage2, in, count, out);
    case Op::Up4: return Resampler2x4x_Up4(r->Stage2, in, count, out);
    case Op::Down2: return Resampler2x4x_Down2(r->Stage2, in, count, out);
    case Op::Down4: return Resampler2x4x_Down4(r->Stage2, in, count, out);
    case Op::Up6: return Resample_8kTo48k(r->Stage3, in, count, out);
    case Op::Up3: return Resample_16kTo48k(r->Stage3, in, count, out);
    case Op::Up32: return Resample_32kTo48k(r->Stage3, in, count, out);
    case Op::Down3: return Resample_48kTo16k(r->Stage3, in, count, out);
    case Op::Down32: return Resample_48kTo32k(r->Stage3, in, count, out);
    case Op::Down6: return Resample_48kTo8k(r->Stage3, in, count, out);
    case Op::Up441: return Rate441To48(r->Stage441, in, count, out);
    case Op::Down441: return Rate48To441(r->Stage441, in, count, out);
    case Op::None: break;
  }
  return -1;
}

// Grows a sample buffer to hold count samples; false when memory runs out (the old
// buffer is kept).
bool Grow(int16_t** buffer, int32_t* bytes, int count) {
  const int64_t need = int64_t{count} * 2;
  // The buffer is never shrunk here, and realloc keeps its contents, which the carried samples
  // rely on.
  if (need <= *bytes) return true;
  auto* grown = static_cast<int16_t*>(std::realloc(*buffer, static_cast<size_t>(need)));
  if (grown == nullptr) return false;
  *buffer = grown;
  *bytes = static_cast<int32_t>(need);
  return true;
}

void ReleaseStages(AudioResampler* r) {
  PolyphaseResampler_Free(r->Stage3);
  Resampler2x4x_Free(r->Stage2);
  Rate441To48_Free(r->Stage441);
  r->Stage3 = nullptr;
  r->Stage2 = nullptr;
  r->Stage441 = nullptr;
}

// Type stays -1 until the stages are in place, so Process refuses a resampler whose setup failed.
// For 44100 to 48000, 44 and 48 share the factor 4 and reduce to 11:12, kind 17.
int Configure(AudioResampler* r, int inRate, int outRate) {
  ReleaseStages(r);
  r->Type = -1;
  r->CarryCount = 0;
  int in = inRate / 1000, out = outRate / 1000;
  // A rate below 1000 divides to 0 and is refused here.
  if (in <= 0 || out <= 0) return -1;
  const int g = std::gcd(in, out);
  in /= g;
  out /= g;
  for (int type = 0; type < 19; ++type) {
    const Kind& k = kKinds[type];
    if (k.in != in || k.out != out) continue;
    bool ok = true;
    // No kind has a Stage2 converter as its second step, so only the first is tested.
    if (UsesStage2(k.first)) ok = (r->Stage2 = Resampler2x4x_Create()) != nullptr;
    if (ok && (UsesStage3(k.first) || UsesStage3(k.second))) ok = (r->Stage3 = PolyphaseResampler_Create()) != nullptr;
    if (ok && (UsesStage441(k.first) || UsesStage441(k.second))) ok = (r->Stage441 = Rate441To48_Create()) != nullptr;
    if (!ok) {
      ReleaseStages(r);
      return -1;
    }
    r->Type = type;
    return 0;
  }
  return -1;
}

// Converts whole blocks of in; the output count, or -1.
int ConvertBlocks(AudioResampler* r, const Kind& k, const int16_t* in, int count, int16_t* out) {
  if (k.second == Op::None) return RunOp(r, k.first, in, count, out);
  // count is a whole number of blocks, so the division is exact: 882 samples at 11:2 make 960 in
  // between and 160 at the end.
  const int mid = count / k.block * k.mid;
  // The caller expects a positive count, so this 0 does not match and ends as -1 there.
  if (!Grow(&r->Scratch, &r->ScratchBytes, mid)) return 0;
  if (RunOp(r, k.first, in, count, r->Scratch) != mid) return -1;
  return RunOp(r, k.second, r->Scratch, mid, out);
}

}  // namespace

int AudioResampler_Init(AudioResampler* resampler, int inRate, int outRate) {
  if (resampler == nullptr) return -1;
  // Releases what the record holds, so it must be a constructed record and not raw memory.
  AudioResampler_Free(resampler);
  resampler->InRate = inRate;
  resampler->OutRate = outRate;
  return Configure(resampler, inRate, outRate);
}

// With blocks of 16 (2:1), a first call of 100 samples converts 96 into 48 and carries 4; a second
// call then has 104, converts 96 and carries 8.
int AudioResampler_Process(AudioResampler* r, const int16_t* in, int inCount, int16_t* out, int outCount) {
  if (r == nullptr || r->Type < 0 || r->Type > 18 || in == nullptr || out == nullptr || inCount <= 0 ||
      outCount <= 0)
    return -1;
  const Kind& k = kKinds[r->Type];
  const int64_t total = int64_t{r->CarryCount} + inCount;
  // Keeps the byte sizes and a sixfold output, about 1.6 billion samples, within 32-bit range.
  if (total > (int64_t{1} << 28)) return -1;
  const int consumed = static_cast<int>(total - total % k.block);
  const int remainder = static_cast<int>(total - consumed);
  const int64_t expected = int64_t{consumed} / k.block * k.outBlock;
  // Tested before anything changes, so the same input can be given again with more room.
  if (expected > outCount) return -1;
  if (consumed == 0) {
    // Not a whole block yet: everything waits in the carry.
    if (!Grow(&r->Carry, &r->CarryBytes, remainder)) return -1;
    std::memcpy(r->Carry + r->CarryCount, in, sizeof(int16_t) * inCount);
    r->CarryCount = remainder;
    return 0;
  }
  int produced;
  if (r->CarryCount > 0) {
    // The blocks are put together in the carry buffer itself, behind the old samples. Fewer than
    // one block waits there, so the count copied next is positive.
    if (!Grow(&r->Carry, &r->CarryBytes, consumed)) return -1;
    std::memcpy(r->Carry + r->CarryCount, in, sizeof(int16_t) * (consumed - r->CarryCount));
    r->CarryCount = 0;
    produced = ConvertBlocks(r, k, r->Carry, consumed, out);
  } else {
    produced = ConvertBlocks(r, k, in, consumed, out);
  }
  // Catches both a stage's -1 and a wrong sample count.
  if (produced != expected) return -1;
  if (remainder > 0) {
    // consumed >= one block > any old carry, so the remainder lies within this input.
    if (!Grow(&r->Carry, &r->CarryBytes, remainder)) return -1;
    std::memcpy(r->Carry, in + inCount - remainder, sizeof(int16_t) * remainder);
    r->CarryCount = remainder;
  }
  return produced;
}

// The record ends at its defaults, so no freed pointer remains and Process refuses it until the
// next Init.
void AudioResampler_Free(AudioResampler* resampler) {
  if (resampler == nullptr) return;
  ReleaseStages(resampler);
  std::free(resampler->Carry);
  std::free(resampler->Scratch);
  *resampler = AudioResampler{};
}
