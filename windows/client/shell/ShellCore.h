#pragma once
// What the shell reaches of the meeting core once it runs: the application object
// handed to the modules, the end of a meeting application and the device re-selection
// of the shell's device timers. CoreOfApplication binds it to the process's
// meetingcore::KQApplication; tests stand in for it.
// Threads: the main thread.
#include <memory>

namespace meetingcore {
class IKQApplication;
class IMeetingApplication;
class KQApplication;
}  // namespace meetingcore

class IShellCore {
 public:
  virtual ~IShellCore() = default;
  virtual meetingcore::IKQApplication* Application() = 0;
  virtual void DestroyMeeting(meetingcore::IMeetingApplication* meeting) = 0;
  virtual void OnDeviceChanged(bool restart) = 0;
  virtual void OnSystemDefaultDeviceChange() = 0;
  // False when the AV device object or its audio device component does not exist.
  virtual bool HasAudioDevice() = 0;
  virtual int CurPlayDeviceIndex() = 0;
  virtual int CurCapDeviceIndex() = 0;
  virtual void SelectPlayDevice(int index) = 0;
  virtual void SelectCapDevice(int index) = 0;
};

std::unique_ptr<IShellCore> CoreOfApplication(meetingcore::KQApplication* application);
