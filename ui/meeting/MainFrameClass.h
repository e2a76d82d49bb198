#pragma once
// The meeting window's class as the start-up window reaches it (UiServices'
// IMeetingFrameClass): the singleton's class methods and the hand-over calls. Install()
// makes it the process's; the destructor uninstalls it. Main thread only.
#include "ui/foundation/support/UiServices.h"

class MainFrameClass final : public IMeetingFrameClass {
 public:
  MainFrameClass() = default;
  ~MainFrameClass() override;
  MainFrameClass(const MainFrameClass&) = delete;
  MainFrameClass& operator=(const MainFrameClass&) = delete;
  void install();

  bool bExistInstance() const override;
  void instanceAndInitAction() override;
  void showKQWindow() override;
  void startMeetingRoom() override;
  void openCameraAndMicrophoneIfNeed() override;
  void quitMeetingRoom() override;
  void destroyMainFrame() override;

 private:
  bool m_installed = false;
};
