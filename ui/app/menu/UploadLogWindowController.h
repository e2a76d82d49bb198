#pragma once
// The window behind Upload Log: a progress icon and message while the diagnostics
// layer's upload tool packs and sends the logs, then success or failure with an OK
// button. One controller is made by the main menu and reused for every upload; a
// command while an upload runs starts nothing. Closing the window does not stop the
// upload. The tool may report from any thread: its answer is taken to the main queue
// before it touches the window, and holds the controller weakly. Without a tool the
// upload fails at once. Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/KQWindowController.h"

class UploadLogWindowController final : public KQWindowController {
 public:
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 180;
  static std::shared_ptr<UploadLogWindowController> make() { return std::make_shared<UploadLogWindowController>(); }
  static const char* windowNibName() { return "UploadLogWindowController"; }

  bool isUploading() const { return m_isUploading; }
  void setIsUploading(bool uploading) { m_isUploading = uploading; }
  // Made on first use.
  std::shared_ptr<KQLabel> messageLab();
  std::shared_ptr<BLButton> okBtn();
  std::shared_ptr<NSImageView> icon();
  // The key of the message on show and the name of the icon's picture.
  const std::string& messageKey() const { return m_messageKey; }
  const std::string& iconName() const { return m_iconName; }

  void languageChanged() override;
  void uploadLogAction();
  void okBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  void Show(const char* iconName, const char* messageKey, bool okShown);
  void UploadDone(bool ok);

  bool m_isUploading = false;
  std::shared_ptr<KQLabel> m_messageLab;
  std::shared_ptr<BLButton> m_okBtn;
  std::shared_ptr<NSImageView> m_icon;
  std::string m_messageKey;
  std::string m_iconName;
};
