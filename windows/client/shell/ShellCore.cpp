/*
 * Forwards the shell's core calls to the process's application object, mostly through its
 * component and the AV device found there. The device is fetched afresh on each call, so nothing
 * is cached here that could go stale.
 */
#include "windows/client/shell/ShellCore.h"

#include "windows/client/meetingcore/KQApplication.h"

namespace {

class ApplicationCore final : public IShellCore {
 public:
  // The application is borrowed, must not be null and must outlive this object.
  explicit ApplicationCore(meetingcore::KQApplication* application) : m_app(application) {}

  meetingcore::IKQApplication* Application() override { return m_app; }
  void DestroyMeeting(meetingcore::IMeetingApplication* meeting) override { m_app->DestoryMeetingApplication(meeting); }
  void OnDeviceChanged(bool restart) override { m_app->Component().OnDeviceChanged(nullptr, restart ? 1 : 0); }
  void OnSystemDefaultDeviceChange() override {
    // Without an AV device the change is simply dropped.
    if (meetingcore::AppAVDevice* device = m_app->Component().GetAppAVDevice()) device->OnSystemDefaultDeviceChange();
  }
  bool HasAudioDevice() override {
    meetingcore::AppAVDevice* device = m_app->Component().GetAppAVDevice();
    return device != nullptr && device->GetAudioDevice() != nullptr;
  }
  // Call this and the three methods below once HasAudioDevice() has answered true: they use the AV
  // device without a null check.
  int CurPlayDeviceIndex() override { return m_app->Component().GetAppAVDevice()->GetCurPlayDeviceIndex(); }
  int CurCapDeviceIndex() override { return m_app->Component().GetAppAVDevice()->GetCurCapDeviceIndex(); }
  void SelectPlayDevice(int index) override { m_app->Component().GetAppAVDevice()->SelectPlayDevice(index, false); }
  void SelectCapDevice(int index) override { m_app->Component().GetAppAVDevice()->SelectCapDevice(index, false); }

 private:
  meetingcore::KQApplication* const m_app;
};

}  // namespace

std::unique_ptr<IShellCore> CoreOfApplication(meetingcore::KQApplication* application) {
  return std::make_unique<ApplicationCore>(application);
}
