#pragma once
// Two message windows of their own, run application-modally instead of as sheets:
// InfoAlertWindowController, an information window with one OK button that calls
// actionCallBack once the window has closed; and KQAlertWindowController, a question
// window with Cancel and OK whose blocks run before the window closes (the title bar's
// close button counts as Cancel). Texts are KQCommonString keys, looked up again after
// every language change. The windows are built in code (420 x 180). Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/KQWindowController.h"

class InfoAlertWindowController : public KQWindowController {
 public:
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 180;
  static std::shared_ptr<InfoAlertWindowController> make() { return std::make_shared<InfoAlertWindowController>(); }
  static const char* windowNibName() { return "InfoAlertWindowController"; }

  std::shared_ptr<NSImageView> icon();
  std::shared_ptr<KQLabel> messageLab();
  std::shared_ptr<BLButton> okBtn();
  std::function<void()> actionCallBack;

  void languageChanged() override;
  void okBtnAction();
  // Stops the application's modal session, then closes the window.
  void close();
  // Runs the window application-modally; returns once it has closed.
  void runModal();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  std::shared_ptr<NSImageView> m_icon;
  std::shared_ptr<KQLabel> m_messageLab;
  std::shared_ptr<BLButton> m_okBtn;
};

class KQAlertWindowController : public KQWindowController {
 public:
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 180;
  static std::shared_ptr<KQAlertWindowController> make() { return std::make_shared<KQAlertWindowController>(); }
  static const char* windowNibName() { return "KQAlertWindowController"; }
  // A fresh controller with the titles, the blocks and the message, run modally; returns
  // when its window has closed.
  static void modalAlertWindowWithMessage(const std::string& message, const std::string& cancelBtnTitle,
                                          const std::string& okBtnTitle, std::function<void()> cancelCallback,
                                          std::function<void()> okCallback);
  // The controller the class method is running now, for the tests and the gallery.
  static std::shared_ptr<KQAlertWindowController> running();

  std::shared_ptr<NSImageView> icon();
  std::shared_ptr<KQLabel> messageLab();
  std::shared_ptr<BLButton> okBtn();
  std::shared_ptr<BLButton> cancelBtn();
  std::function<void()> okCallBack;
  std::function<void()> cancelCallBack;

  void languageChanged() override;
  void okBtnAction();
  void cancelBtnAction();
  // The title bar's close button: stops the modal session, calls cancelCallBack, closes.
  bool windowShouldClose();
  void close();
  void runModal();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  std::shared_ptr<NSImageView> m_icon;
  std::shared_ptr<KQLabel> m_messageLab;
  std::shared_ptr<BLButton> m_okBtn;
  std::shared_ptr<BLButton> m_cancelBtn;
};
