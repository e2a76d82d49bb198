#pragma once
// The client's one preferences window: a column of four tab buttons (Meeting, Audio,
// Video, General) beside a tab view without tabs that shows one pane at a time. The
// controller keeps the four panes; each tab item holds its pane's view. Outside a
// meeting the Audio and Video buttons are 0 high, so only Meeting and General can be
// reached. The main menu makes a fresh controller for each opening while the window is
// not visible (AppWindows::setPreferencesWindowMaker). Closing always succeeds; the
// video pane hears of it first and takes its preview down.
//
// Threads: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTabView.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/KQWindowController.h"

class PreferenceAudioViewController;
class PreferenceGeneralViewController;
class PreferenceMeetingViewController;
class PreferenceVideoViewController;

class PreferencesWindowController final : public KQWindowController, public IPreferencesWindowController {
 public:
  static constexpr char kMeetingIdentifier[] = "kMeetingIdentifier";
  static constexpr char kAudioIdentifier[] = "kAudioIdentifier";
  static constexpr char kVideoIdentifier[] = "kVideoIdentifier";
  static constexpr char kGeneraIdentifier[] = "kGeneraIdentifier";
  static constexpr double kMasterWidth = 150;
  static constexpr double kDetailWidth = 520;
  static constexpr double kHeight = 360;
  static constexpr double kButtonHeight = 40;

  static std::shared_ptr<PreferencesWindowController> make();
  ~PreferencesWindowController() override;

  // IPreferencesWindowController.
  bool isVisible() override;
  void showKQWindow() override { KQWindowController::showKQWindow(); }
  // The column follows the application step; the window becomes the main window.
  void refreshUI() override;
  void close() override;

  void languageChanged() override;
  // Tells the video pane, then answers YES.
  bool windowShouldClose(NSWindow& window);

  void selectWithBtn(const std::shared_ptr<KQXImageButton>& button);
  void meetingBtnAction();
  void audioBtnAction();
  void videoBtnAction();
  void generalBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSView> masterView, detailView;
  std::shared_ptr<KQXImageButton> meetingBtn, audioBtn, videoBtn, generalBtn;
  std::vector<std::shared_ptr<KQXImageButton>> buttons;
  std::shared_ptr<NSTabView> tabView;
  std::shared_ptr<PreferenceMeetingViewController> meetingVC;
  std::shared_ptr<PreferenceAudioViewController> audioVC;
  std::shared_ptr<PreferenceVideoViewController> videoVC;
  std::shared_ptr<PreferenceGeneralViewController> generalVC;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  std::shared_ptr<KQXImageButton> makeMasterBtnWithTitle(const char* title, const char* imageName, const char* action);
  void addTabViewItem(const std::shared_ptr<NSViewController>& pane, const std::string& identifier);
  // Stacks the buttons from the column's top, each as high as given.
  void layoutButtons(double audioAndVideoHeight);

  std::shared_ptr<NSWindowDelegate> m_delegate;
};
