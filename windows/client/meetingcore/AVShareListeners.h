#pragma once
// The room's actions as the AV share component reaches them: one interface per event
// the component hands on. The room sets and clears the component's pointers to them;
// the component never owns them.
#include <cstdint>

namespace meetingcore {

class IDefaultVideoDeviceChangeNotify {
 public:
  virtual ~IDefaultVideoDeviceChangeNotify() = default;
  virtual void OnDefaultVideoDeviceChange(int32_t deviceId) = 0;
};

// Kept by the component but never called by it.
class IAudioPlayVolumeChangeNotify {
 public:
  virtual ~IAudioPlayVolumeChangeNotify() = default;
  virtual void OnPlayVolumeChange() = 0;
};

// Live push asks the whiteboard share for its stream (0: push stopped). Called on the
// stream manager's link thread.
class IWBDataSinkNotify {
 public:
  virtual ~IWBDataSinkNotify() = default;
  virtual void OnWBDataSink(int32_t value) = 0;
};

// Live push asks the application share for its frames (0: push stopped). Called on the
// stream manager's link thread.
class IVNCDataSinkNotify {
 public:
  virtual ~IVNCDataSinkNotify() = default;
  virtual void OnVNCDataSink(int32_t value) = 0;
};

}  // namespace meetingcore
