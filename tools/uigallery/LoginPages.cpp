// The login window, alone and with its login-server sheet open. Its entry view here is
// a plain pane with the product title; the presence and front services are the
// gallery's own, so nothing is sent.
#include <memory>

#include "tools/uigallery/GalleryPage.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/widgets/BLLabel.h"

namespace {

class GalleryEntryView final : public ILoginEntryView {
 public:
  GalleryEntryView() {
    m_title = BLLabel::make(NSMakeRect(0, 200, KQWndLoginCtrl::kPaneWidth, 24));
    m_title->setText(NSString::from("MainTitle"));
    m_view->addSubview(m_title);
  }
  std::shared_ptr<NSView> view() override { return m_view; }
  void setRegisterButtonHidden(bool) override {}
  const std::shared_ptr<BLLabel>& title() const { return m_title; }

 private:
  std::shared_ptr<NSView> m_view = NSView::make();
  std::shared_ptr<BLLabel> m_title;
};

GalleryPage MakeLoginWindowPage(bool withSheet) {
  static PaasOnlineManager presence(nullptr, [] { return 0u; });
  auto entry = std::make_shared<GalleryEntryView>();
  AppWindows::setLoginEntryMaker([entry] { return entry; });
  auto login = KQWndLoginCtrl::instance();
  login->setPresence(&presence);
  login->setFrontService(std::make_shared<MeetingFrontService>());
  GalleryPage page;
  page.window = login->window();
  page.owners.push_back(login);
  page.textViews.push_back(entry->title());
  page.namedViews.emplace_back("picture", login->imgView_Image());
  page.namedViews.emplace_back("pane", login->rightPane());
  page.namedViews.emplace_back("navbar", login->navigationBar());
  page.namedViews.emplace_back("settings", login->settingButton());
  if (withSheet) {
    page.otherWindows.emplace_back("sheet", login->wnd_SetLogin());
    page.drawSheet = true;
    for (const std::shared_ptr<NSView>& text :
         {std::static_pointer_cast<NSView>(login->btn_CustomServer()), std::static_pointer_cast<NSView>(login->lab_SrvAddress()),
          std::static_pointer_cast<NSView>(login->lab_Port()), std::static_pointer_cast<NSView>(login->btn_Cancel()),
          std::static_pointer_cast<NSView>(login->btn_Save()), std::static_pointer_cast<NSView>(login->cmb_SrvAddress()),
          std::static_pointer_cast<NSView>(login->edit_Port())})
      page.sheetTextViews.push_back(text);
  }
  std::weak_ptr<KQWndLoginCtrl> weak = login;
  page.shown = [weak, withSheet] {
    auto me = weak.lock();
    if (!me) return;
    // Live, the gallery has put the window on screen already: its showing hooks run here.
    const bool onScreen = me->window()->isVisible();
    me->showKQWindow();
    if (onScreen) {
      me->languageChanged();
      me->onAfterShowWindow();
    }
    if (!withSheet) return;
    me->showSettingSheet();
    me->cmb_SrvAddress()->setStringValue("meet.example.com");
    me->edit_Port()->setStringValue("1089");
  };
  return page;
}

}  // namespace

GalleryPage MakeLoginPage() { return MakeLoginWindowPage(false); }
GalleryPage MakeLoginSettingsPage() { return MakeLoginWindowPage(true); }
