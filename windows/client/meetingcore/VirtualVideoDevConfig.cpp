/*
 * Finds the inputs of each camera by starting it with a small probe record, asking for the input
 * count and stopping it again. Init runs that loop over the devices and keeps the resulting pairs,
 * the device and the notify target for the accessors.
 */
#include "windows/client/meetingcore/VirtualVideoDevConfig.h"

#include <algorithm>

namespace meetingcore {

Video_Param VirtualVideoProbeParam(int32_t device) {
  Video_Param probe;
  probe.profile = 0;
  Video_Capture_Param& capture = probe.CapParam;
  capture = Video_Capture_Param{};
  capture.nCapDevIndex = device;
  capture.nWidth = kProbeWidth;
  capture.nHeight = kProbeHeight;
  capture.nFrameRate = kProbeFrameRate;
  capture.nVideoInputIndex = 0;
  capture.nVideoStandand = 0;
  capture.bVideoDenoise = 0;
  capture.bVFlip = 0;
  capture.nVideoCsp = 0;
  capture.bHFlip = 0;
  capture.nConvertMode = 0;
  Video_Encoder_Param& encoder = probe.EncParam;
  encoder = Video_Encoder_Param{};
  encoder.nEncoderID = 0;
  encoder.nEncoderMode = kProbeEncoderMode;
  encoder.nVBRQuality = kProbeVbrQuality;
  encoder.nKeyFrameInterval = kProbeKeyFrameInterval;
  encoder.nSliceMaxSize = 0;
  encoder.nEncoderProfile = kProbeEncoderProfile;
  encoder.nSpatialLayers = kProbeSpatialLayers;
  // Clears the layer arrays first; then only index 0 is filled, which matches the single spatial
  // layer set above.
  encoder.svc = EncoderSvcInfo{};
  std::fill(std::begin(encoder.svc.nTemporalLayers), std::end(encoder.svc.nTemporalLayers), 0);
  std::fill(std::begin(encoder.svc.nFrameRate), std::end(encoder.svc.nFrameRate), 0);
  encoder.svc.nWidth[0] = kProbeWidth;
  encoder.svc.nHeight[0] = kProbeHeight;
  encoder.svc.nFrameRate[0] = kProbeEncoderFrameRate;
  encoder.svc.nBitrate[0][0] = kProbeBitrate;
  encoder.rotationAngle = 0;
  encoder.reserved = 0;
  return probe;
}

int VirtualVideoDevConfig::Init(IVideoDevice* device, void* notify) {
  // A refused call returns before anything changes, so the results of an earlier Init survive it.
  if (!device || !notify) return 0;
  m_notify = notify;
  m_pairs.clear();
  for (int32_t i = 0, count = device->GetCapDevicesCount(); i < count; ++i) {
    const Video_Param probe = VirtualVideoProbeParam(i);
    device->StartCapture(&probe);
    // The count call takes no device index, so it has to come between this camera's start and
    // stop. A count below 1 is raised to 1: two cameras reporting 0 and 2 inputs give (0,0), (1,0)
    // and (1,1).
    const int32_t inputs = std::max(device->GetVideoInputCount(), 1);
    for (int32_t input = 0; input < inputs; ++input) m_pairs.emplace_back(uint32_t(i), uint32_t(input));
    device->StopCapture();
  }
  m_device = device;
  return 1;
}

}  // namespace meetingcore
