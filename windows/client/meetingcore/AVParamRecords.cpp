/*
 * Moves audio and video settings between their records and the child elements of an XML node. Two
 * tables pair an element name with a pointer to the record's member, and writer and reader loop
 * over the same table, so a new row serves both directions. Video departs from this twice: a row
 * can be marked as read only, and the writer adds one element that it computes.
 */
#include "windows/client/meetingcore/AVParamRecords.h"

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

// Audio elements in wire order with the member each carries.
struct AudioField {
  const char* name;
  int32_t AudioParam::*member;
};
// The device name strings have no row, so they are not sent and a read leaves them as they were.
const AudioField kAudioFields[] = {
    {"CapDevId", &AudioParam::nCapDevId},
    {"PlayDevId", &AudioParam::nPlayDevId},
    {"CapInput", &AudioParam::nCapInput},
    {"CapVolume", &AudioParam::nCapVolume},
    {"PlayVolume", &AudioParam::nPlayVolume},
    {"CapVolumeAutoAdjust", &AudioParam::nCapVolumeAutoAdjust},
    {"EncoderID", &AudioParam::nEncoderID},
    {"AEC", &AudioParam::nAEC},
    {"ANS", &AudioParam::nANS},
    {"FEC", &AudioParam::nFEC},
    {"AGC", &AudioParam::nAGC},
    {"VAD", &AudioParam::nVAD},
    {"AutoAdjust", &AudioParam::nAutoAdjust},
    {"AudioEngine", &AudioParam::nAudioEngine},
};

struct VideoField {
  const char* name;
  int32_t VideoParam::*member;
  // False keeps the writer from sending the element; the reader still takes it when a peer sends
  // it.
  bool written;
};
// Reading order; the writer sends the same elements but BeautyLevel, VideoModal last.
const VideoField kVideoFields[] = {
    {"EncoderID", &VideoParam::nEncoderID, true},
    {"EncoderMode", &VideoParam::nEncoderMode, true},
    {"FrameRate", &VideoParam::nFrameRate, true},
    {"VBRQuality", &VideoParam::nVBRQuality, true},
    {"Bitrate", &VideoParam::nBitrate, true},
    {"KeyFrameInterval", &VideoParam::nKeyFrameInterval, true},
    {"CapDevId", &VideoParam::nCapDevId, true},
    {"Width", &VideoParam::nWidth, true},
    {"Heigth", &VideoParam::nHeight, true},
    {"VideoInput", &VideoParam::nVideoInput, true},
    {"VideoStandand", &VideoParam::nVideoStandard, true},
    {"Denoise", &VideoParam::nDenoise, true},
    {"VSlip", &VideoParam::nVSlip, true},
    {"HSlip", &VideoParam::nHSlip, true},
    {"ShowSysTime", &VideoParam::nShowSysTime, true},
    {"ShowUserName", &VideoParam::nShowUserName, true},
    {"DefCamera", &VideoParam::nDefCamera, true},
    {"BeautyLevel", &VideoParam::nBeautyLevel, false},
    {"VideoModal", &VideoParam::nVideoModal, true},
};

}  // namespace

void WriteAudioParamXml(TiXmlElement* parent, const AudioParam& param) {
  // Without a parent nothing is written and the caller gets no sign of it.
  if (!parent) return;
  for (const AudioField& f : kAudioFields) WXmlParser_AddIntValue(parent, f.name, param.*f.member);
}

void ReadAudioParamXml(TiXmlElement* parent, AudioParam* param) {
  if (!param) return;
  for (const AudioField& f : kAudioFields) XmlIntIf(parent, f.name, &(param->*f.member));
}

void WriteVideoParamXml(TiXmlElement* parent, const VideoParam& param) {
  if (!parent) return;
  for (const VideoField& f : kVideoFields)
    if (f.written) WXmlParser_AddIntValue(parent, f.name, param.*f.member);
  // Derived from the mode: nVideoModal 3 sends 0, any other value, such as 0, sends 1. The reader
  // has no row for this element and learns the mode from VideoModal.
  WXmlParser_AddIntValue(parent, "AutoAdjust", param.nVideoModal == kVideoModalManual ? 0 : 1);
}

void ReadVideoParamXml(TiXmlElement* parent, VideoParam* param) {
  if (!param) return;
  for (const VideoField& f : kVideoFields) XmlIntIf(parent, f.name, &(param->*f.member));
  // Set even when no element was found, and whatever the caller preset.
  param->nRemoteSet = 1;
}

}  // namespace meetingcore
