#pragma once
// The in-meeting invitation window: two tab buttons at the left (the meeting's
// information, shown only after a public-cloud login; the contacts, shown only for an
// account login on servers with online presence) and their pages at the right. Its
// window is built in code at the first showing; the pages live as long as it. The
// contacts page hears when it appears (the window shows it) and disappears (another
// tab, or the window closes). One per meeting window (MeetingServices); main thread only.
#include <memory>

#include "platform/appkit/NSTabView.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/HomeSettingsServices.h"

class KQContactsInvitation;
class KQMeetingInfoController;

class KQInvitationController final : public KQWindowController, public IInvitationWindow {
 public:
  static constexpr const char* kMeetingInfoIdentifier = "kMeetingInfoIdentifier";
  static constexpr const char* kContactsIdentifier = "kContactsIdentifier";
  static constexpr double kMasterWidth = 130, kTabButtonHeight = 50;
  static std::shared_ptr<KQInvitationController> make();

  // IInvitationWindow.
  bool isWindowVisible() override;
  void close() override;
  void showKQWindow() override;
  void languageChanged() override;

  void setupUI();
  void meetingInfoBtnAction();
  void contactsBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;
  void onAfterShowWindow() override;
  void windowWillClose();

  std::shared_ptr<NSView> masterView, detailView, contentView;
  std::shared_ptr<KQXImageButton> meetingInfoBtn, contactsBtn;
  std::shared_ptr<NSTabView> tabView;
  std::shared_ptr<KQMeetingInfoController> meetingInfoVC;
  std::shared_ptr<KQContactsInvitation> contactsVC;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  std::shared_ptr<KQXImageButton> MakeTabButton(const std::string& titleKey, const std::string& image, bool bold,
                                                const std::string& action);
  bool ContactsShown() const;
  void SetContactsShown(bool shown);

  bool m_contactsAppeared = false;
  std::shared_ptr<NSWindowDelegate> m_windowDelegate;
};
