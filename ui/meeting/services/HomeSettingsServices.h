#pragma once
// What the meeting window uses of the home window and of the settings windows beyond
// the application step (UiServices' IHomeWindow) and the sound helpers (NSSoundVolume):
// the invitation window, the file-type model, the preferences window and the remote
// participant's device window. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RemoteAudioParamObj;
class RemoteVideoParamObj;
class VideoParamObj;

// KQInvitationController: the in-meeting invitation window.
class IInvitationWindow {
 public:
  virtual ~IInvitationWindow() = default;
  // Closes the window when it is open; the meeting window closes its side windows so.
  virtual bool isWindowVisible() { return false; }
  virtual void close() {}
  virtual void showKQWindow() = 0;
  virtual void languageChanged() = 0;
};

// KQFileModel: the file types that may be shared.
class IFileModel {
 public:
  virtual ~IFileModel() = default;
  virtual std::vector<std::string> allowedFiles() = 0;
  virtual std::vector<std::string> allowedImg() = 0;
  // 1 image, 2 document, 0 otherwise; any case.
  virtual int isSupportFile(const std::string& extension) = 0;
};

// KQWndSystemSetCtrl: the meeting window's wndCtrl_SystemSet.
class ISystemSetWindow {
 public:
  virtual ~ISystemSetWindow() = default;
  // Closes the window when it is open; the meeting window closes its side windows so.
  virtual bool isWindowVisible() { return false; }
  virtual void close() {}
  virtual void initDefaultCarema() = 0;
  virtual void initVideoDeviceParam() = 0;
  virtual void languageChanged() = 0;
  virtual void initVideo() = 0;
  virtual int64_t videoResolution() = 0;  // 0 to 3
  virtual void remoteSystemSet(const std::shared_ptr<VideoParamObj>& param) = 0;
};

// KQRemoteSystemSetCtrl: a chair sets another participant's devices.
class IRemoteSystemSetWindow {
 public:
  virtual ~IRemoteSystemSetWindow() = default;
  // Closes the window when it is open; the meeting window closes its side windows so.
  virtual bool isWindowVisible() { return false; }
  virtual void close() {}
  virtual void showKQWindow() = 0;
  virtual void setDwDstUserID(uint64_t userId) = 0;
  virtual void OnAudioParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteAudioParamObj>& param) = 0;
  virtual void OnVideoParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteVideoParamObj>& param) = 0;
  virtual void languageChanged() = 0;
};
