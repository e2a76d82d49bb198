#pragma once
// One local capture device of the meeting core for the video settings and the meeting
// window: cameras, capture and encoder parameters, capture, the still image instead of
// the camera, and overlay texts. The device belongs to the container (room entry to
// room exit); the adaptor holds a plain pointer and must not outlive the room.
// Without a device each operation answers a fixed value and calls nothing.
// Threads: main thread; the device guards its own state.
#include <cstdint>
#include <memory>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "platform/foundation/NSString.h"
#include "ui/bridges/conversions/BridgeObjects.h"

class VideoDeviceAdaptor {
 public:
  // Null when the container has no device at the index.
  static std::unique_ptr<VideoDeviceAdaptor> initWithIndex(unsigned long index);
  explicit VideoDeviceAdaptor(IVideoDevice* device) : m_videoDevice(device) {}
  ~VideoDeviceAdaptor() { m_videoDevice = nullptr; }

  int getCapDevicesCount();
  // The name goes into `name` (UTF-8 of at most 256 bytes).
  long getCapDeviceInfo(int index, NSMutableString* name, int size);
  // The id of the camera listed at `index`; -1 outside the list (or beyond 12).
  long GetCapDeviceIDByIndex(long index);
  // The media id of the camera listed at `index`: the id under which the core keeps its
  // device, channel and stored record, 0 to 255; -1 for a camera without one.
  long mediaIdByIndex(long index);
  // Hands the core the stored record of each listed camera that has a media id; each one
  // without is logged, naming `owner` (the settings window asking).
  void applyStoredRecords(const char* owner);
  long startCapture(const Video_CapEnc_ParamObj* param);
  long stopCapture();
  long setParam(const Video_CapEnc_ParamObj* param);
  long getParam(Video_CapEnc_ParamObj* param);
  long showPropertyPage(void* parent);
  long showConfigPage(void* parent);
  long showCrossbar(void* parent);
  int getVideoInputCount();
  long getVideoInputInfo(int index, NSMutableString* inputName, int size, long* inputType);
  // The device's 32-bit value, widened (sign kept) into the caller's.
  long getVideoColor(int property, long* value);
  long setVideoColor(int property, long value);
  long setVideoInput(uint32_t input, int type, bool inputByIndex);
  // Overlay texts reach the device as at most 255 characters.
  long setText(const NSString* text);
  long setText2(const NSString* text, unsigned long color, int num, int den, int xPos, int yPos);
  long setText3(int index, const NSString* text, unsigned long color, int num, int den, int xPos, int yPos);
  long enable(bool enabled, const NSString* imageSourcePath);
  // A nil path is sent as "".
  long enableCaptureData(bool enabled, const NSString* imageSourcePath);

  IVideoDevice* videoDevice() const { return m_videoDevice; }
  void setVideoDevice(IVideoDevice* device) { m_videoDevice = device; }

  // The object's thirteen fields to and from the core's record.
  static void ParamObjToVideoParam(const Video_CapEnc_ParamObj& obj, Video_Param& param);
  static void VideoParamToParamObj(const Video_Param& param, Video_CapEnc_ParamObj& obj);
  // The record as handed to the device: profile 1, one spatial and one temporal layer,
  // everything else 0.
  static Video_Param PreparedVideoParam();

 private:
  IVideoDevice* m_videoDevice;
};
