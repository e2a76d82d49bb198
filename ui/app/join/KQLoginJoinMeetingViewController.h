#pragma once
// The login window's join pane for a user who has not signed in: room number, room
// password and nick name, the recent rooms of the selected server (reloaded when the
// front service's server address changes), the nick names used before, and the camera
// and microphone options. The login window checks and runs the join. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/app/join/JoinPaneForm.h"
#include "ui/app/login/KQXViewController.h"

class KQLoginJoinMeetingViewController final : public KQXViewController {
 public:
  static constexpr const char* kPaneColor = "FBFBFB";
  static std::shared_ptr<KQLoginJoinMeetingViewController> make() {
    return std::make_shared<KQLoginJoinMeetingViewController>();
  }
  ~KQLoginJoinMeetingViewController() override;

  void viewWillAppear() override;
  void viewWillDisappear() override;
  void languageChanged() override;
  bool performAction(const std::string& action, const Id& sender) override;

  void setLastLoginParam();
  std::vector<std::string> getNickNameList() const;
  void onBackBtnClicked();
  void loginBtnAction();
  void openMicrophoneBtnAction() { m_form->storeMicrophoneOption(); }
  void openCameraBtnAction() { m_form->storeCameraOption(); }
  void updateLoginBtnState();

  const JoinPaneForm& form() const { return *m_form; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupUI();

  std::unique_ptr<JoinPaneForm> m_form;
  Id m_observer = std::make_shared<NSObject>();
  std::weak_ptr<NSObject> m_observedInfo;
  uint64_t m_addressToken = 0;
};
