#pragma once
// The OpenH264 settings both of our OpenH264 encoders share: real-time camera use,
// bit-rate control, simulcast AVC layers with fixed parameter-set ids, QP 10-32, one
// slice per layer, and the library's own analysis switched on. Rates, sizes, key interval
// and frame skipping are each encoder's own.
#include <wels/codec_api.h>

namespace vcodec_openh264 {

inline void FillCommonParams(SEncParamExt* p) {
  p->iUsageType = CAMERA_VIDEO_REAL_TIME;
  p->iRCMode = RC_BITRATE_MODE;
  p->iComplexityMode = HIGH_COMPLEXITY;
  p->eSpsPpsIdStrategy = CONSTANT_ID;
  p->bPrefixNalAddingCtrl = false;
  p->bSimulcastAVC = true;
  p->iMaxBitrate = 0;
  p->iMaxQp = 32;
  p->iMinQp = 10;
  p->bEnableLongTermReference = false;
  p->iMultipleThreadIdc = 0;
  p->bUseLoadBalancing = true;
  p->bEnableDenoise = false;
  p->bEnableBackgroundDetection = true;
  p->bEnableAdaptiveQuant = true;
  p->bEnableFrameCroppingFlag = true;
  p->bEnableSceneChangeDetect = true;
}

inline void FillLayer(SSpatialLayerConfig* layer, int width, int height, float frameRate, int bitrate) {
  layer->iVideoWidth = width;
  layer->iVideoHeight = height;
  layer->fFrameRate = frameRate;
  layer->iSpatialBitrate = bitrate;
  layer->iMaxSpatialBitrate = bitrate;
  layer->uiProfileIdc = PRO_HIGH;
  layer->uiLevelIdc = LEVEL_UNKNOWN;
  layer->iDLayerQp = 0;
  layer->sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  layer->sSliceArgument.uiSliceNum = 1;
}

}  // namespace vcodec_openh264
