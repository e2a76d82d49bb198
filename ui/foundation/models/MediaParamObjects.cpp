#include "ui/foundation/models/MediaParamObjects.h"

bool VideoParamObj::isEqual(const NSObject* other) const {
  auto peer = dynamic_cast<const VideoParamObj*>(other);
  if (!peer) return false;
  for (const ObjProperty& property : properties())
    if (!property.get(*this)->isEqual(property.get(*peer).get())) return false;
  return true;
}

#define P(member) KQ_PROPERTY(VideoParamObj, member)
KQ_PROPERTIES(VideoParamObj, P(nEncoderID), P(nEncoderMode), P(nFrameRate), P(nVBRQuality), P(nBitrate),
              P(nKeyFrameInterval), P(nCapDevIndex), P(nWidth), P(nHeigth), P(nVideoInput), P(nVideoStandand),
              P(bAutoAdjust), P(bDenoise), P(bShowSysTime), P(bShowUserName), P(bVSlip), P(bDefCamera), P(bHFlip),
              P(videoModal))
#undef P

#define P(member) KQ_PROPERTY(AudioParamObj, member)
KQ_PROPERTIES(AudioParamObj, P(nCapDevIndex), P(nPlayDevIndex), P(nCapInput), P(nCapVolume), P(nPlayVolume),
              P(bCapVolumeAutoAdjust), P(nEncoderID), P(nAEC), P(nANS), P(nFEC), P(nAGC), P(nVAD), P(bAutoAdjust),
              P(bAudioEngine), P(strLastCapDevName), P(strLastPlayDevName))
#undef P

#define P(member) KQ_PROPERTY(CameraParamObj, member)
KQ_PROPERTIES(CameraParamObj, P(nDevIndex), P(nCameraType), P(nControlPort), P(nBaudRate), P(nAddrCode))
#undef P

#define P(member) KQ_PROPERTY(Video_Encoder_ParamObj, member)
KQ_PROPERTIES(Video_Encoder_ParamObj, P(nEncoderID), P(nEncoderMode), P(nFrameRate), P(nVBRQuality), P(nQuality),
              P(nBitRate), P(nKeyFrameInterval))
#undef P

#define P(member) KQ_PROPERTY(VideoRender_StateObj, member)
KQ_PROPERTIES(VideoRender_StateObj, P(nFrameRate), P(nBitrate), P(nEncoderID), P(dwWidth), P(dwHeight))
#undef P

#define P(member) KQ_PROPERTY(VideoMaxParamObj, member)
KQ_PROPERTIES(VideoMaxParamObj, P(nMaxWidth), P(nMaxHeight), P(nMaxFrameRate), P(nMaxBitrate))
#undef P

#define P(member) KQ_PROPERTY(VideoMixParamObj, member)
KQ_PROPERTIES(VideoMixParamObj, P(nWidth), P(nHeight), P(nFrameRate), P(nEncoderID), P(nEncoderMode), P(nBitrate),
              P(nVBRQuality), P(nKeyFrameInterval))
#undef P

#define P(member) KQ_PROPERTY(AudioMixParamObj, member)
KQ_PROPERTIES(AudioMixParamObj, P(nEncoderID), P(nFecType))
#undef P
