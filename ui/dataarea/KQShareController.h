#pragma once
// The share window: a local tab (desktop, new whiteboard, local document) and an
// online tab holding the meeting's documents list; Start closes the window and hands
// the choice to the meeting window (or the documents list opens its document). It
// starts nothing itself and checks no right: the meeting window and the list do.
// One per meeting window (MeetingServices::makeShareWindow); the window loads at the
// first showing, and a later showing keeps the choice and the tab. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSTabView.h"
#include "ui/dataarea/KQLocalShareViewController.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/DataAreaServices.h"
#include "ui/meeting/services/WhiteboardServices.h"

class KQShareController final : public KQWindowController, public IShareWindow {
 public:
  static constexpr const char* kMeetingInfoIdentifier = "kMeetingInfoIdentifier";
  static constexpr const char* kContactsIdentifier = "kContactsIdentifier";
  static constexpr NSSize kContentSize{700, 400};
  static std::shared_ptr<KQShareController> make();

  // IShareWindow.
  bool isWindowVisible() override { return isWindowLoaded() && window()->isVisible(); }
  void close() override;
  void showKQWindow() override { KQWindowController::showKQWindow(); }
  void languageChanged() override;
  std::shared_ptr<IDocumentsViewCtrl> documentsVC() override { return docVC; }

  void meetingInfoBtnAction();
  void contactsBtnAction();
  void startShareBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;
  // Made on first use.
  std::shared_ptr<BLButton> startShareBtn();

  std::shared_ptr<NSView> masterView, detailView, bottomView, lineView;
  std::shared_ptr<KQXImageButton> localShareBtn, onlineDocsBtn;
  std::shared_ptr<IDocumentsViewCtrl> docVC;
  std::shared_ptr<KQLocalShareViewController> localVC;
  std::shared_ptr<NSTabView> tabView;
  int64_t shareType = 0;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  std::shared_ptr<KQXImageButton> MakeTabButton(const std::string& titleKey, const std::string& action);

  std::shared_ptr<BLButton> m_startShareBtn;
};
