#pragma once
// The meeting tab of the preferences window: the login server (the public service or a
// server of the user's choice, its address from the recent servers and its port, and
// OK, which checks, stores and tries it, the server's version included) and whether the
// microphone and the camera open on entering a meeting. The server controls work only
// at the login step; the pane follows the application step while it lives. OK refuses
// a bad address or port before it stores anything; the download address of a too old
// server goes to the browser only when it is an absolute https address.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSComboBox.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BRNumberField.h"
#include "ui/foundation/widgets/KQComboBox.h"
#include "ui/foundation/windows/BLViewController.h"

class MeetingFrontService;
class PrivateServerObj;

class PreferenceMeetingViewController : public BLViewController,
                                        public NSComboBoxDelegate,
                                        public NSComboBoxDataSource {
 public:
  static std::shared_ptr<PreferenceMeetingViewController> init();
  ~PreferenceMeetingViewController() override;

  static constexpr double kWidth = 520;
  static constexpr double kHeight = 360;
  static constexpr size_t kAddressMax = 128;
  static constexpr size_t kPortMax = 5;

  // Before the view loads; the process's service when unset.
  void setFrontService(std::shared_ptr<MeetingFrontService> front) { m_front = std::move(front); }

  std::shared_ptr<NSButton> setLoginServerBtn;
  std::shared_ptr<KQComboBox> addressPopBtn;
  std::shared_ptr<BRNumberField> portField;
  std::shared_ptr<NSButton> openMicrophoneBtn;
  std::shared_ptr<NSButton> openCameraBtn;
  std::shared_ptr<NSView> serverBox, meetingBox;
  std::shared_ptr<BLLabel> serverLabel, addressLabel, portLabel, meetingLabel;

  void setupUI() override;
  void setupNotifi() override;
  void languageChanged() override;

  void onSetLoginServerBtn(const Id& sender);
  void okBtnAction(const Id& sender) override;
  void openMicrophoneBtnAction(const Id& sender);
  void openCameraBtnAction(const Id& sender);
  // YES when the server may be used; NO when the user was offered another client.
  bool checkServerVersion(const std::string& version);
  void showMsg(const std::string& text, const std::shared_ptr<NSWindow>& parent);
  std::shared_ptr<PrivateServerObj> serverLoginInfo(long index);
  // The message or prompt shown now; nil when none.
  std::shared_ptr<NSAlert> alert() const { return m_alert; }
  bool performAction(const std::string& action, const Id& sender) override;

  // NSComboBoxDataSource
  long numberOfItemsInComboBox(NSComboBox&) override;
  std::string comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) override;
  unsigned long comboBoxIndexOfItemWithStringValue(NSComboBox&, const std::string& text) override;
  // NSComboBoxDelegate
  void comboBoxSelectionIsChanging(const NSNotification&) override;
  void comboBoxSelectionDidChange(const NSNotification&) override;
  void controlTextDidChange(const NSNotification& note) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<PreferenceMeetingViewController> Self();
  MeetingFrontService& front();
  std::string text(const char* key) const;
  void applyStep(int step);
  void setServerFieldsEnabled();
  void fillPortFromSelection();
  void openDownloadAddress();
  void beginAlert(const std::shared_ptr<NSAlert>& alert, std::function<void(long)> done);

  std::shared_ptr<MeetingFrontService> m_front;
  std::shared_ptr<NSAlert> m_alert;
  Id m_stepObserver;
  int m_step = 1;
};
