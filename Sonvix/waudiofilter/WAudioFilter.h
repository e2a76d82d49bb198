#pragma once
// The function interface of the waudiofilter module: the send-side processor by handle,
// the PCM mixing functions of the receive side and the module's log-callback setter.
// Every processor function takes the handle first and answers a neutral value for null.
#include <cstdint>

#include "Sonvix/waudiofilter/AudioProcesser.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"

using WAudioProcesserHandle = audio_filter::CAudioProcesser*;

// Stores the callback when it is not null; a null leaves the old one.
void WAudioFilter_SetLogCallback(WAudioFilterLogCallback callback);

// A new processor, or null when Create fails (the half-built one is deleted).
WAudioProcesserHandle WAudio_Processer_Create(bool automatic, const AudioProcesserParam* param, IConfigCenter* config,
                                              uint32_t streamId);
bool WAudio_Processer_SetParam(WAudioProcesserHandle handle, uint32_t id, const void* value, uint32_t size);
bool WAudio_Processer_GetParam(WAudioProcesserHandle handle, uint32_t id, void* value, uint32_t size);
uint32_t WAudio_Processer_GetEnergy(WAudioProcesserHandle handle);
bool WAudio_Processer_Process(WAudioProcesserHandle handle, audio_filter::AudioCodecFrame* frame);
uint32_t WAudio_Processer_GetInputFrameSize(WAudioProcesserHandle handle);
void WAudio_Processer_Destroy(WAudioProcesserHandle handle);
uint32_t WAudio_Processer_GetEncoderCount(WAudioProcesserHandle handle);
uint32_t WAudio_Processer_GetEncoderInfo(WAudioProcesserHandle handle, uint32_t index, void* info);
// 0, or 0x80004005 for a null handle (or a null out pointer for GetStatistic).
int32_t WAudio_Processer_StartStatistic(WAudioProcesserHandle handle, uint32_t now);
int32_t WAudio_Processer_StopStatistic(WAudioProcesserHandle handle);
int32_t WAudio_Processer_GetStatistic(WAudioProcesserHandle handle, uint32_t now, uint32_t* averageMs,
                                      uint32_t* maximumMs, uint32_t* kbps);

// dst[i] = a[i] + b[i], clamped to [-32767, 32767].
void WAudio_MixAdd(const int16_t* a, const int16_t* b, int16_t* dst, uint32_t count);
void WAudio_MixAddInPlace(int16_t* a, const int16_t* b, uint32_t count);
// dst[i] = src[i] + block[i].
void WAudio_MixAccumulate(const int32_t* src, const int16_t* block, int32_t* dst, uint32_t count);
// A 32-bit mix to 16 bits with a Q12 gain (4096 = 1.0) that drops to keep a sample
// from clipping and recovers by 1/32 of the gap per sample; *gain is kept by the caller.
void WAudio_MixToPcm16(const int32_t* mix, int16_t* dst, uint32_t count, int32_t* gain);
