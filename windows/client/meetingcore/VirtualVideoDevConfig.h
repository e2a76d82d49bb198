#pragma once
// Every (capture device, video input) pair of a video device, found by starting each
// camera once with a small probe: a camera without inputs counts as one pair (i, 0).
//
// Threads: the caller's; the probe starts and stops each camera in turn.
#include <cstdint>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"

namespace meetingcore {

// The probe's picture and encoder, and the five further fields it sets.
inline constexpr int32_t kProbeWidth = 160;
inline constexpr int32_t kProbeHeight = 120;
inline constexpr int32_t kProbeEncoderMode = 2;
inline constexpr int32_t kProbeFrameRate = 15;
inline constexpr uint32_t kProbeBitrate = 256000;
inline constexpr int32_t kProbeKeyFrameInterval = 15;  // Video_Param.EncParam.nKeyFrameInterval
inline constexpr int32_t kProbeSpatialLayers = 1;      // Video_Param.EncParam.nSpatialLayers
inline constexpr int32_t kProbeEncoderProfile = 2;     // Video_Param.EncParam.nEncoderProfile
inline constexpr int32_t kProbeVbrQuality = 80;        // Video_Param.EncParam.nVBRQuality
inline constexpr int32_t kProbeEncoderFrameRate = 30;  // Video_Param.EncParam.svc.nFrameRate[0]

// The probe record for capture device `device`: all zero but the values above.
Video_Param VirtualVideoProbeParam(int32_t device);

class VirtualVideoDevConfig {
 public:
  VirtualVideoDevConfig() = default;
  virtual ~VirtualVideoDevConfig() = default;
  VirtualVideoDevConfig(const VirtualVideoDevConfig&) = delete;
  VirtualVideoDevConfig& operator=(const VirtualVideoDevConfig&) = delete;

  // Builds the pair list; 0 when either argument is missing, else 1. The device is kept
  // (not referenced: the caller keeps it alive), the notify target only kept.
  int Init(IVideoDevice* device, void* notify);

  const std::vector<std::pair<uint32_t, uint32_t>>& Pairs() const { return m_pairs; }
  IVideoDevice* Device() const { return m_device; }
  void* Notify() const { return m_notify; }

 private:
  IVideoDevice* m_device = nullptr;
  void* m_notify = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> m_pairs;
};

}  // namespace meetingcore
