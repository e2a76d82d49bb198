#include "windows/client/meetingcore/AVParamRecords.h"

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

struct IntField {
  const char* name;
  int32_t fallback;
};

// Audio elements in wire order with the member each carries.
struct AudioField {
  IntField field;
  int32_t AudioParam::*member;
};
const AudioField kAudioFields[] = {
    {{"CapDevId", 0}, &AudioParam::nCapDevId},
    {{"PlayDevId", 0}, &AudioParam::nPlayDevId},
    {{"CapInput", 0}, &AudioParam::nCapInput},
    {{"CapVolume", 0}, &AudioParam::nCapVolume},
    {{"PlayVolume", 0}, &AudioParam::nPlayVolume},
    {{"CapVolumeAutoAdjust", 0}, &AudioParam::nCapVolumeAutoAdjust},
    {{"EncoderID", 0}, &AudioParam::nEncoderID},
    {{"AEC", 0}, &AudioParam::nAEC},
    {{"ANS", 0}, &AudioParam::nANS},
    {{"FEC", 0}, &AudioParam::nFEC},
    {{"AGC", 0}, &AudioParam::nAGC},
    {{"VAD", 0}, &AudioParam::nVAD},
    {{"AutoAdjust", 0}, &AudioParam::nAutoAdjust},
    {{"AudioEngine", 1}, &AudioParam::nAudioEngine},
};

struct VideoField {
  IntField field;
  int32_t VideoParam::*member;
  bool written;
};
// Reading order; the writer sends the same elements but BeautyLevel, VideoModal last.
const VideoField kVideoFields[] = {
    {{"EncoderID", 0}, &VideoParam::nEncoderID, true},
    {{"EncoderMode", 0}, &VideoParam::nEncoderMode, true},
    {{"FrameRate", 0}, &VideoParam::nFrameRate, true},
    {{"VBRQuality", 0}, &VideoParam::nVBRQuality, true},
    {{"Bitrate", 0}, &VideoParam::nBitrate, true},
    {{"KeyFrameInterval", 0}, &VideoParam::nKeyFrameInterval, true},
    {{"CapDevId", 0}, &VideoParam::nCapDevId, true},
    {{"Width", 0}, &VideoParam::nWidth, true},
    {{"Heigth", 0}, &VideoParam::nHeight, true},
    {{"VideoInput", 0}, &VideoParam::nVideoInput, true},
    {{"VideoStandand", 0}, &VideoParam::nVideoStandard, true},
    {{"Denoise", 0}, &VideoParam::nDenoise, true},
    {{"VSlip", 0}, &VideoParam::nVSlip, true},
    {{"HSlip", -1}, &VideoParam::nHSlip, true},
    {{"ShowSysTime", 0}, &VideoParam::nShowSysTime, true},
    {{"ShowUserName", 0}, &VideoParam::nShowUserName, true},
    {{"DefCamera", 0}, &VideoParam::nDefCamera, true},
    {{"BeautyLevel", -1}, &VideoParam::nBeautyLevel, false},
    {{"VideoModal", kVideoModalManual}, &VideoParam::nVideoModal, true},
};

}  // namespace

void WriteAudioParamXml(TiXmlElement* parent, const AudioParam& param) {
  if (!parent) return;
  for (const AudioField& f : kAudioFields) WXmlParser_AddIntValue(parent, f.field.name, param.*f.member);
}

void ReadAudioParamXml(TiXmlElement* parent, AudioParam* param) {
  if (!param) return;
  for (const AudioField& f : kAudioFields) param->*f.member = XmlInt(parent, f.field.name, f.field.fallback);
}

void WriteVideoParamXml(TiXmlElement* parent, const VideoParam& param) {
  if (!parent) return;
  for (const VideoField& f : kVideoFields)
    if (f.written) WXmlParser_AddIntValue(parent, f.field.name, param.*f.member);
  WXmlParser_AddIntValue(parent, "AutoAdjust", param.nVideoModal == kVideoModalManual ? 0 : 1);
}

void ReadVideoParamXml(TiXmlElement* parent, VideoParam* param) {
  if (!param) return;
  for (const VideoField& f : kVideoFields) param->*f.member = XmlInt(parent, f.field.name, f.field.fallback);
  param->nRemoteSet = 1;
}

}  // namespace meetingcore
