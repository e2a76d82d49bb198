// The login window, alone and with its login-server sheet open, its entry view offering
// the three choices (sign-up through the registration page); the presence and front
// services are the gallery's own, so nothing is sent.
#include <memory>

#include "tools/uigallery/GalleryPage.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/home/web/KQRegisterViewController.h"

namespace {

// Both pages come from this one builder over the shared login controller. The flag decides two
// things: whether the sheet and its views are recorded in the page, and whether the callback that
// runs on showing opens and fills the sheet.
GalleryPage MakeLoginWindowPage(bool withSheet) {
  // Static because the login controller is given its bare address, which has to stay valid after
  // this function returns. Building the other page later reuses the same object.
  static PaasOnlineManager presence(nullptr, [] { return 0u; });
  KQRegisterViewController::installAsSignUpPage();
  auto entry = KQLoginViewController::make();
  // The maker hands back this one entry on each call, so the buttons named below belong to the
  // very object the window is given.
  AppWindows::setLoginEntryMaker([entry] { return entry; });
  auto login = KQWndLoginCtrl::instance();
  login->setPresence(&presence);
  login->setFrontService(std::make_shared<MeetingFrontService>());
  GalleryPage page;
  page.window = login->window();
  page.owners.push_back(login);
  page.owners.push_back(entry);
  page.textViews.push_back(entry->registerBtn);
  page.namedViews.emplace_back("join", entry->joinMeetingBtn);
  page.namedViews.emplace_back("account", entry->accountLoginBtn);
  page.namedViews.emplace_back("signup", entry->registerBtn);
  page.namedViews.emplace_back("picture", login->imgView_Image());
  page.namedViews.emplace_back("pane", login->rightPane());
  page.namedViews.emplace_back("navbar", login->navigationBar());
  page.namedViews.emplace_back("settings", login->settingButton());
  if (withSheet) {
    page.otherWindows.emplace_back("sheet", login->wnd_SetLogin());
    page.drawSheet = true;
    // The controls have different types, so each is cast to NSView to give the braced list a
    // single element type.
    for (const std::shared_ptr<NSView>& text :
         {std::static_pointer_cast<NSView>(login->btn_CustomServer()), std::static_pointer_cast<NSView>(login->lab_SrvAddress()),
          std::static_pointer_cast<NSView>(login->lab_Port()), std::static_pointer_cast<NSView>(login->btn_Cancel()),
          std::static_pointer_cast<NSView>(login->btn_Save()), std::static_pointer_cast<NSView>(login->cmb_SrvAddress()),
          std::static_pointer_cast<NSView>(login->edit_Port())})
      page.sheetTextViews.push_back(text);
  }
  // The page's owners keep the controller alive. The callback holds a weak pointer instead, and
  // does nothing once the controller is gone.
  std::weak_ptr<KQWndLoginCtrl> weak = login;
  page.shown = [weak, withSheet] {
    auto me = weak.lock();
    if (!me) return;
    // Live, the gallery has put the window on screen already: its showing hooks run here.
    const bool onScreen = me->window()->isVisible();
    // Visibility is read before this call because showing the window could change the answer, and
    // the two hooks below depend on the earlier state.
    me->showKQWindow();
    if (onScreen) {
      me->languageChanged();
      me->onAfterShowWindow();
    }
    if (!withSheet) return;
    me->showSettingSheet();
    // Written after the sheet is opened, so that nothing the opening call puts in the fields
    // replaces these sample values.
    me->cmb_SrvAddress()->setStringValue("meet.example.com");
    me->edit_Port()->setStringValue("1089");
  };
  return page;
}

}  // namespace

GalleryPage MakeLoginPage() { return MakeLoginWindowPage(false); }
GalleryPage MakeLoginSettingsPage() { return MakeLoginWindowPage(true); }
