#pragma once
// The start-up room window: shown while the client enters a room, it drives the front
// service's room start-up, shows its progress (the window widens for a long text), asks
// for the room password on a sheet, lets a room with interpretation pick the listening
// language, then hands over to the meeting window (through IMeetingFrameClass). A failed
// entry shows an alert whose OK goes back to the login window (after an unregistered
// login) or the home window. Reconnect mode only changes the title.
//
// A process-wide singleton (instance), installed as the start-up room window of
// UiServices by install; its window is built in code on first use and kept.
// Main thread only; the device report is posted from a background queue.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSSecureTextField.h"
#include "platform/appkit/NSTextField.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQLoading.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/StartupRoomPeers.h"

class KQWndImageTitlebarBase;

class KQWndStartupRoomCtrl final : public KQWindowController, public NSTextFieldDelegate, public IStartupRoomWindow {
 public:
  static constexpr double kWidth = 400;
  static constexpr double kHeight = 220;
  static constexpr double kSheetWidth = 340;
  static constexpr double kSheetHeight = 150;
  static constexpr unsigned long kRoomPasswordLength = 16;

  static std::shared_ptr<KQWndStartupRoomCtrl> instance();
  // Drops the singleton and undoes install (tests, and the program as it ends).
  static void resetInstance();
  // The neighbours the window calls; StartupRoomPeers::standard() until set.
  static void setPeers(std::unique_ptr<StartupRoomPeers> peers);
  // Makes the singleton the start-up room window of UiServices, made on the first call.
  static void install();

  // IStartupRoomWindow
  void setIsReconnectModel(bool reconnect) override { isReconnectModel = reconnect; }
  void showKQWindow() override { KQWindowController::showKQWindow(); }
  void startupMeetingRoom() override;

  // Cancels entering, stops the loading indicator and closes the window (no way back).
  void quitStartup();
  void onEnterPsdOK();
  void onEnterPsdCancel();
  // Keeps the room password to 16 characters; a longer text is cut and the sheet says so.
  void controlTextDidChange(const NSNotification& notification) override;
  bool performAction(const std::string& action, const Id& sender) override;
  // Answers YES; during entry a close by the user goes back and cancels the entry.
  bool windowShouldClose(NSWindow& window);
  NSRect willPositionSheet(NSWindow& window, NSRect rect);
  // The window is closing: the sheet it still shows ends with it, and a prompt waiting
  // for that end must not come up over a window that is gone.
  void dropWaitingPasswordPrompt();

  // The steps of the join codes.
  void startupRoomState(const std::string& text);
  void needInputPassword(NSInteger code);
  void selectLanguageIfNeed();
  void enterMeetingRoom();
  void backToRoomList();
  void showErrorByErrorCode(bool sessionError, const std::string& text);
  void closeAlert();

  // The first `limit` UTF-16 units of the text, one fewer when the cut would split a
  // surrogate pair.
  static std::string firstCharacters(const std::string& text, unsigned long limit);

  void languageChanged() override;
  void onBeforShowWindow() override;
  void onAfterShowWindow() override;

  // Outlets.
  std::shared_ptr<KQLoading> load_Load;
  std::shared_ptr<NSTextField> lab_State;
  std::shared_ptr<NSTextField> lab_Explain;
  std::shared_ptr<NSWindow> wnd_NeedPsd;
  std::shared_ptr<NSTextField> lab_RoomPsd;
  std::shared_ptr<NSSecureTextField> edit_RoomPsd;
  std::shared_ptr<NSTextField> lab_Msg;
  NSButtonRef btn_Cancel, btn_Ok;
  bool isReconnectModel = false;
  bool isStartingUpRoom = false;
  unsigned long defaultWindowWidth = 0;
  NSAlertRef alert;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  KQWndStartupRoomCtrl() = default;
  std::shared_ptr<KQWndImageTitlebarBase> imageWindow();
  void dispatchJoinCode(NSInteger code, const std::string& text);
  void handOver();
  void queueDeviceReport();
  void buildPasswordSheet();
  // The prompt's message: hidden at the first prompt, the wrong-password text after.
  void showPromptMessage();
  // A prompt that came while another sheet was up, once that sheet has ended.
  void showWaitingPasswordPrompt();
  // Drops the entry under way, its waiting hand-over and a password typed for it;
  // answers the next entry's number.
  uint64_t leaveEntry();

  std::shared_ptr<NSWindowDelegate> m_delegate;
  // Bumped when a waiting hand-over is dropped (the window closed by the user, the entry
  // left or replaced) and when it has run.
  uint64_t m_handOver = 0;
  // The entry under way; bumped when one starts or is left. Join codes and the language
  // sheet's end of an earlier entry are dropped.
  uint64_t m_entry = 0;
  // The code of the last password prompt (3 or 4).
  NSInteger m_promptCode = 3;
  // A prompt waiting for another sheet to end (0: none).
  NSInteger m_waitingPrompt = 0;
  // lab_Msg shows the too-long notice.
  bool m_toldTooLong = false;
};
