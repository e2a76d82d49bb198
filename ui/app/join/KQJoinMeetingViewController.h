#pragma once
// The home window's join pane for a signed-in user: room number and room password (the
// nick name is the user's display name), the recent rooms, the camera and microphone
// options, and the join itself: the room check, the network, the entrance, the service
// addresses and the room-number login, then the start-up window, the home window
// hidden. Every refusal ends in a sheet on the home window after the loading view is
// removed. Main thread only; the front service's answers arrive on it.
#include <functional>
#include <memory>
#include <string>

#include "ui/app/join/JoinPaneForm.h"
#include "ui/foundation/windows/BLViewController.h"

class MeetingFrontService;
class NSAlert;

class KQJoinMeetingViewController final : public BLViewController {
 public:
  static std::shared_ptr<KQJoinMeetingViewController> make() { return create<KQJoinMeetingViewController>(); }
  ~KQJoinMeetingViewController() override;

  // The network check before a join (the application's reachability by default).
  void setNetworkCheck(std::function<bool()> check) { m_networkCheck = std::move(check); }
  // The front service the join runs through (the application's by default).
  void setFrontService(std::shared_ptr<MeetingFrontService> front) { m_front = std::move(front); }

  void setupUI() override;
  void languageChanged() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;
  bool performAction(const std::string& action, const Id& sender) override;

  void setLastLoginParam();
  void loginBtnAction();
  void openMicrophoneBtnAction() { m_form->storeMicrophoneOption(); }
  void openCameraBtnAction() { m_form->storeCameraOption(); }
  void joinMeetingWithRoomId(const std::string& roomId, const std::string& roomPassword, const std::string& nickName);
  bool checkMeetingRoomParamWithRoomId(const std::string& roomId);
  // At most one message is up: a new one closes the last.
  void showMsg(const std::string& text, const std::shared_ptr<NSWindow>& parent);
  const std::shared_ptr<NSAlert>& alert() const { return m_alert; }
  void closeAlert();
  std::shared_ptr<NSWindow> getCurrentWindow() const;
  void updateLoginBtnState();
  void setWindowDefaultButton();

  const JoinPaneForm& form() const { return *m_form; }

 protected:
  void viewDidLoad() override;

 private:
  void saveRoomParamToCache(const std::string& roomId, const std::string& roomPassword, const std::string& nickName);
  void requestEntranceConfig();
  void fetchServiceAddresses();
  void loginSuccess();
  void fail(const std::string& key);
  MeetingFrontService& front();

  std::unique_ptr<JoinPaneForm> m_form;
  std::function<bool()> m_networkCheck;
  std::shared_ptr<MeetingFrontService> m_front;
  std::shared_ptr<NSAlert> m_alert;
  Id m_observer = std::make_shared<NSObject>();
};
