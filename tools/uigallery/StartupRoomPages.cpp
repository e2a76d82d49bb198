// The start-up room window showing a progress text, alone and with its password sheet
// after a wrong password. Its neighbours are the gallery's own: nothing is entered.
#include <memory>

#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"

namespace {

class GalleryStartupPeers final : public StartupRoomPeers {
 public:
  void startupMeetingRoom(JoinCompletion) override {}
  void cancelStartup() override {}
  void inputMeetingPassword(const std::string&) override {}
  bool isPublicLoginType() override { return true; }
  bool loginWithUnRegister() override { return false; }
  void showLoginWindowAfterUrlLogin() override {}
  void reloginAccount() override {}
  bool currentRoom(RoomInfoObj&) override { return false; }
  uint64_t localUserId() override { return 0; }
  bool isTranslateUser(uint64_t) override { return false; }
  std::string sourceLanguageOf(uint64_t) override { return {}; }
  void writeReceiveLanguage(uint64_t, const std::string&) override {}
  void requestCameraAccess(std::function<void(bool)>) override {}
  DeviceReportPoster deviceReportPoster() override { return nullptr; }
};

GalleryPage MakeStartupRoomWindowPage(bool withSheet) {
  KQWndStartupRoomCtrl::setPeers(std::make_unique<GalleryStartupPeers>());
  auto startup = KQWndStartupRoomCtrl::instance();
  GalleryPage page;
  page.window = startup->window();
  page.owners.push_back(startup);
  page.textViews.push_back(startup->lab_State);
  page.textViews.push_back(startup->lab_Explain);
  page.namedViews.emplace_back("state", startup->lab_State);
  page.namedViews.emplace_back("loading", startup->load_Load);
  page.namedViews.emplace_back("titlebar",
                               std::static_pointer_cast<KQWndImageTitlebarBase>(startup->window())->titlebarView());
  if (withSheet) {
    page.otherWindows.emplace_back("sheet", startup->wnd_NeedPsd);
    page.drawSheet = true;
    for (const std::shared_ptr<NSView>& text : {std::static_pointer_cast<NSView>(startup->lab_RoomPsd),
                                                std::static_pointer_cast<NSView>(startup->lab_Msg),
                                                std::static_pointer_cast<NSView>(startup->btn_Cancel),
                                                std::static_pointer_cast<NSView>(startup->btn_Ok)})
      page.sheetTextViews.push_back(text);
  }
  std::weak_ptr<KQWndStartupRoomCtrl> weak = startup;
  page.shown = [weak, withSheet] {
    auto me = weak.lock();
    if (!me) return;
    // Live, the gallery has put the window on screen already: its showing hooks run here.
    const bool onScreen = me->window()->isVisible();
    me->setIsReconnectModel(false);
    me->showKQWindow();
    if (onScreen) {
      me->languageChanged();
      me->onAfterShowWindow();
    }
    auto stage = KQCommonString::getCommonStringByKey("startupMeetingRoomWnd_StartupState_2");
    me->startupRoomState(stage ? stage->utf8() : std::string());
    if (withSheet) me->needInputPassword(4);
  };
  return page;
}

}  // namespace

GalleryPage MakeStartupRoomPage() { return MakeStartupRoomWindowPage(false); }
GalleryPage MakeStartupRoomPasswordPage() { return MakeStartupRoomWindowPage(true); }
