/*
 * Keeps played audio in a ring of 50 whole frames. Write advances one position by 960,
 * ReadResampled advances the other by 960 x ratio, and neither checks where the other stands. With
 * one read per write, a ratio of 1.001 therefore shortens the delay by 0.96 samples a frame. Fill
 * measures the delay; Reset and Shift correct it by moving the write position, so the read
 * position does not jump.
 */
#include "media_processor/algorithm/audio/aec/common/ReferenceDelayLine.h"

#include <cstring>
#include <new>

namespace {

// 47040, the highest start from which a frame can be copied without wrapping.
constexpr int32_t kLastFrameStart = REFERENCE_DELAY_RING - REFERENCE_DELAY_FRAME;

void RestartWhenWriteOutside(ReferenceDelayLine* line) {
  if (line->writePos < 0 || line->writePos > kLastFrameStart) {
    line->writePos = REFERENCE_DELAY_DEFAULT_TARGET;
    line->readPos = 0;
  }
}

}  // namespace

ReferenceDelayLine* ReferenceDelayLine_Create() {
  auto* line = new (std::nothrow) ReferenceDelayLine;
  if (line == nullptr) return nullptr;
  std::memset(line->samples, 0, sizeof(line->samples));
  line->ratio = 1.0;
  line->targetDelay = REFERENCE_DELAY_DEFAULT_TARGET;
  // Gives write 4800 and read 960, so silence is read until the first written frame is reached.
  line->writePos = (line->targetDelay / REFERENCE_DELAY_FRAME + 1) * REFERENCE_DELAY_FRAME;
  line->readPos = double(line->writePos - line->targetDelay);
  return line;
}

void ReferenceDelayLine_Free(ReferenceDelayLine* line) { delete line; }

void ReferenceDelayLine_Write(ReferenceDelayLine* line, const int16_t* frame) {
  if (line == nullptr) return;
  RestartWhenWriteOutside(line);
  std::memcpy(line->samples + line->writePos, frame, REFERENCE_DELAY_FRAME * sizeof(int16_t));
  line->writePos += REFERENCE_DELAY_FRAME;
  // The ring is an exact number of frames, so the position lands on 0 and stays a multiple of 960.
  if (line->writePos >= REFERENCE_DELAY_RING) line->writePos -= REFERENCE_DELAY_RING;
}

int32_t ReferenceDelayLine_CopyNewest(ReferenceDelayLine* line, int16_t* dst) {
  if (line == nullptr) return 0;
  RestartWhenWriteOutside(line);
  const int32_t from = line->writePos == 0 ? kLastFrameStart : line->writePos - REFERENCE_DELAY_FRAME;
  std::memcpy(dst, line->samples + from, REFERENCE_DELAY_FRAME * sizeof(int16_t));
  return REFERENCE_DELAY_FRAME;
}

int32_t ReferenceDelayLine_ReadResampled(ReferenceDelayLine* line, int16_t* dst) {
  if (line == nullptr) return 0;
  if (line->readPos < 0 || line->readPos >= REFERENCE_DELAY_RING) {
    // Both positions move together, which restores a delay of 3840.
    line->writePos = REFERENCE_DELAY_DEFAULT_TARGET;
    line->readPos = 0;
  }
  double pos = line->readPos;
  for (int n = 0; n < REFERENCE_DELAY_FRAME; ++n) {
    const int i = int(pos);
    // The fraction is cut to 1/256 steps: 0.5 selects phase 128.
    const int phase = int(REFERENCE_DELAY_PHASES * (pos - i));
    float acc = 0;
    int j = i;
    for (int t = 0; t < REFERENCE_DELAY_TAPS; ++t) {
      // With each phase summing to 0.003745, the later x 256 gives a gain near 0.959: a constant
      // 10000 comes out at about 9587.
      acc += float(line->samples[j]) * ReferenceDelayTable[phase + REFERENCE_DELAY_PHASES * t];
      j = j == 0 ? REFERENCE_DELAY_RING - 1 : j - 1;
    }
    // The interpolator's ripple can lift a full-scale sample past 16 bits: saturate rather
    // than wrap to the opposite sign.
    int32_t value = int32_t(acc * 256.0f);
    if (value > 32767) value = 32767;
    if (value < -32768) value = -32768;
    dst[n] = int16_t(value);
    pos += line->ratio;
    // SetRatio keeps the step below 2, so one subtraction is enough.
    if (pos >= REFERENCE_DELAY_RING) pos -= REFERENCE_DELAY_RING;
  }
  line->readPos = pos;
  return REFERENCE_DELAY_FRAME;
}

// A NaN fails both comparisons as well; a refused ratio leaves the current one in use.
void ReferenceDelayLine_SetRatio(ReferenceDelayLine* line, double ratio) {
  // A ratio outside this range is no clock drift but a broken figure; stepping backwards
  // or by two samples would leave the ring.
  if (line != nullptr && ratio > 0.5 && ratio < 2.0) line->ratio = ratio;
}

int32_t ReferenceDelayLine_Fill(const ReferenceDelayLine* line) {
  if (line == nullptr) return 0;
  const int32_t r = int32_t(line->readPos);
  int32_t fill = line->writePos - r;
  // Write 960 and read 47000.5 give 960 - 47000 + 48000 = 1960. Equal positions count as 0, not as
  // a full ring.
  if (line->writePos < r) fill += REFERENCE_DELAY_RING;
  return fill;
}

void ReferenceDelayLine_Reset(ReferenceDelayLine* line) {
  if (line == nullptr) return;
  if (line->readPos < 0 || line->readPos >= REFERENCE_DELAY_RING) line->readPos = 0;
  // From read 1000.5 and target 3840 the write position becomes 4800, so the delay can end up to a
  // frame short of the target.
  line->writePos = int32_t((line->readPos + line->targetDelay) / REFERENCE_DELAY_FRAME) * REFERENCE_DELAY_FRAME;
  if (line->writePos >= REFERENCE_DELAY_RING) line->writePos -= REFERENCE_DELAY_RING;
}

void ReferenceDelayLine_Shift(ReferenceDelayLine* line, int32_t n) {
  if (line == nullptr) return;
  // 2000 moves by 1920 and -500 by nothing. No samples move: frames skipped over keep their older
  // audio.
  line->writePos += (n / REFERENCE_DELAY_FRAME) * REFERENCE_DELAY_FRAME;
  while (line->writePos < 0) line->writePos += REFERENCE_DELAY_RING;
  while (line->writePos >= REFERENCE_DELAY_RING) line->writePos -= REFERENCE_DELAY_RING;
}
