#pragma once
// The parameter ids of the audio device's SetParam and GetParam, shared by the audio
// managers here, the speech engine above them and the device interface. Ids 4110-4113
// are the system mixer's forms of 4106-4109. 4103 takes one byte, the others four.
#include <cstdint>

enum AudioDeviceParamId : uint32_t {
  kAudioParamAec = 4097,
  kAudioParamAns = 4098,
  kAudioParamVad = 4099,
  kAudioParamAgc = 4100,
  kAudioParamEncoderId = 4102,
  kAudioParamAutoCapVolume = 4103,
  kAudioParamCapVolume = 4106,
  kAudioParamPlayVolume = 4107,
  kAudioParamCapMute = 4108,
  kAudioParamPlayMute = 4109,
  kAudioParamSysCapVolume = 4110,
  kAudioParamSysPlayVolume = 4111,
  kAudioParamSysCapMute = 4112,
  kAudioParamSysPlayMute = 4113,
  kAudioParamInputType = 4114,
  kAudioParamLoopbackRef = 4120,
  kAudioParamStatistic = 4128,
  kAudioParamFarEndRef = 4129,
  kAudioParamHowlDetect = 4130,
};
