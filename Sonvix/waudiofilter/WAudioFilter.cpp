/*
 * Exposes the send-side processor as plain functions on a handle and implements the sample
 * arithmetic for mixing. The handle is the processor object itself: WAudio_Processer_Create hands
 * ownership to the caller, who gives it back through WAudio_Processer_Destroy. The mixing
 * functions keep no state; sources are summed in 32 bits by WAudio_MixAccumulate and brought down
 * to 16 bits by WAudio_MixToPcm16, whose gain the caller carries from block to block.
 */
#include "Sonvix/waudiofilter/WAudioFilter.h"

#include <algorithm>
#include <new>

namespace {

constexpr int32_t kFail = int32_t(0x80004005);

// The range is symmetric, so -32768 is not produced: -20000 + -20000 gives -32767.
int16_t ClampSum(int32_t sum) { return int16_t(std::clamp(sum, -32767, 32767)); }

}  // namespace

void WAudioFilter_SetLogCallback(WAudioFilterLogCallback callback) {
  if (callback) audio_filter::SetFilterLogCallback(callback);
}

WAudioProcesserHandle WAudio_Processer_Create(bool automatic, const AudioProcesserParam* param, IConfigCenter* config,
                                              uint32_t streamId) {
  auto* processer = new (std::nothrow) audio_filter::CAudioProcesser(config, streamId);
  if (!processer) return nullptr;
  if (!processer->Create(automatic, param)) {
    delete processer;
    return nullptr;
  }
  return processer;
}

bool WAudio_Processer_SetParam(WAudioProcesserHandle handle, uint32_t id, const void* value, uint32_t size) {
  return handle && handle->SetParam(id, value, size);
}

bool WAudio_Processer_GetParam(WAudioProcesserHandle handle, uint32_t id, void* value, uint32_t size) {
  return handle && handle->GetParam(id, value, size);
}

uint32_t WAudio_Processer_GetEnergy(WAudioProcesserHandle handle) { return handle ? handle->GetEnergy() : 0; }

bool WAudio_Processer_Process(WAudioProcesserHandle handle, audio_filter::AudioCodecFrame* frame) {
  return handle && handle->Process(frame);
}

uint32_t WAudio_Processer_GetInputFrameSize(WAudioProcesserHandle handle) {
  return handle ? handle->GetInputFrameSize() : 0;
}

void WAudio_Processer_Destroy(WAudioProcesserHandle handle) {
  if (!handle) return;
  // Release has to run while the object still exists; the handle is dangling after the delete.
  handle->Release();
  delete handle;
}

uint32_t WAudio_Processer_GetEncoderCount(WAudioProcesserHandle /*handle*/) { return 0; }

uint32_t WAudio_Processer_GetEncoderInfo(WAudioProcesserHandle /*handle*/, uint32_t /*index*/, void* /*info*/) {
  return 0;
}

int32_t WAudio_Processer_StartStatistic(WAudioProcesserHandle handle, uint32_t now) {
  if (!handle) return kFail;
  handle->StartStatistic(now);
  return 0;
}

int32_t WAudio_Processer_StopStatistic(WAudioProcesserHandle handle) {
  if (!handle) return kFail;
  handle->StopStatistic();
  return 0;
}

int32_t WAudio_Processer_GetStatistic(WAudioProcesserHandle handle, uint32_t now, uint32_t* averageMs,
                                      uint32_t* maximumMs, uint32_t* kbps) {
  if (!handle || !averageMs || !maximumMs || !kbps) return kFail;
  handle->GetStatistic(now, averageMs, maximumMs, kbps);
  return 0;
}

void WAudio_MixAdd(const int16_t* a, const int16_t* b, int16_t* dst, uint32_t count) {
  // Both inputs are read before the write at the same index, so dst may be the same buffer as a or
  // b.
  for (uint32_t i = 0; i < count; ++i) dst[i] = ClampSum(int32_t(a[i]) + b[i]);
}

void WAudio_MixAddInPlace(int16_t* a, const int16_t* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) a[i] = ClampSum(int32_t(a[i]) + b[i]);
}

void WAudio_MixAccumulate(const int32_t* src, const int16_t* block, int32_t* dst, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = src[i] + block[i];
}

void WAudio_MixToPcm16(const int32_t* mix, int16_t* dst, uint32_t count, int32_t* gain) {
  if (!gain) return;
  // The ceiling is 4095, just under 1.0, so a caller's 4096 is lowered; 16384 at full gain comes
  // out as 16380.
  uint32_t g = uint32_t(std::clamp(*gain, 0, 4095));
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = mix[i];
    // Negating in unsigned arithmetic keeps the most negative 32-bit value defined, and working on
    // the magnitude rounds both signs towards zero.
    const uint32_t magnitude = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    // The product is taken in 64 bits: a sum of many loud sources times the gain passes
    // 32 bits, and a wrapped product would play a quiet sample where a clipped one is due.
    const uint64_t m = uint64_t(magnitude) * g;
    uint64_t out = m >> 12;
    // The limit is 32768 << 12, the first product whose shifted value no longer fits. For a sample
    // of 65536 at gain 4095, out is 65520, the gain becomes 134213632 / 65520 = 2048 and the
    // sample plays as 32767. As out is at least 32768 here, the division cannot fail and its
    // result stays at or below 4095.
    if (m >= 0x8000000u) {
      g = uint32_t(0x7FFF000u / out);
      out = 32767;
    }
    // After that example the gain rises by 2047 >> 5 = 63 to 2111. A gap under 32 shifts to zero,
    // so recovery comes to rest at 4064.
    if (g < 4095) g += (4095 - g) >> 5;
    dst[i] = v < 0 ? int16_t(-int32_t(out)) : int16_t(out);
  }
  *gain = int32_t(g);
}
