// The menu bar drawn on a window, the About window, the exit window for a chair or a
// participant, and the log-upload window in one of its three states. The data
// container, the local user and the upload tool are the gallery's own: nothing is sent.
#include <memory>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/MenuBarStrip.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/menu/UploadLogWindowController.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

constexpr uint32_t kGalleryUser = 1;

// The process's data container with a local user of the right and a client version.
void GalleryContainer(uint8_t right) {
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  auto* container = CConfDataContainer::GetInstance();
  adaptor->config = std::make_shared<ConfConfigAdaptor>(container->GetConfConfig());
  adaptor->userMgr = UserMgrAdaptor::initWithUserMgr(container->GetUserManager());
  ClientConfig client;
  container->GetConfConfig()->GetClientConfig(&client);
  client.strClientVersion = "3.16.2";
  container->GetConfConfig()->SetClientConfig(client);
  container->m_userMgr.SetLocalUserID(kGalleryUser);
  RoomUserInfo user;
  user.dwUserID = kGalleryUser;
  user.bUserRight = right;
  container->m_userMgr.AddUser(user);
}

// Answers at once, or never (the upload stays under way).
class GalleryUploadTool final : public IUploadLogTool {
 public:
  void removeLocalReportZipFile() override {}
  void setAddresses(const std::optional<std::vector<ServerAddresses>>&) override {}
  void uploadLogWithCallback(std::function<void(bool)> callback) override {
    if (state == "ok" || state == "failed") callback(state == "ok");
  }
  void setCallback(std::function<void(bool)>) override {}
  void setStop(bool) override {}
  std::string state;
};

// The menu; as the application's main menu only when the page shows the bar (the key
// window draws it).
std::shared_ptr<KQMainMenuController> GalleryMenu(bool mainMenu) {
  GalleryContainer(0);
  auto menu = KQMainMenuController::make();
  if (mainMenu) menu->initInstance();
  menu->initAction();
  menu->languageChanged();
  return menu;
}

}  // namespace

// A meeting-sized window with the menu strip drawn in its title bar beside its buttons;
// the strip's titles are printed as "menutitle X Y W H".
GalleryPage MakeMenuPage() {
  GalleryScreen();
  GalleryPage page;
  auto menu = GalleryMenu(true);
  page.owners.push_back(menu);
  page.window = NSWindow::make(NSMakeRect(0, 0, 640, 160), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                               NSWindowStyleMaskMiniaturizable |
                                                               NSWindowStyleMaskResizable);
  page.window->setBackgroundColor(NSColor::whiteColor());
  page.window->setReleasedWhenClosed(false);
  std::weak_ptr<NSWindow> weak = page.window;
  page.shown = [weak] {
    auto window = weak.lock();
    if (!window) return;
    window->makeKeyAndOrderFront();
    for (const auto& title : MenuBarStrip::titles())
      GalleryReport("menutitle " + std::to_string(int(title.rect.minX())) + " " + std::to_string(int(title.rect.minY())) +
                    " " + std::to_string(int(title.rect.size.width)) + " " + std::to_string(int(title.rect.size.height)));
  };
  return page;
}

GalleryPage MakeAboutPage() {
  GalleryScreen();
  GalleryPage page;
  auto menu = GalleryMenu(false);
  page.owners.push_back(menu);
  page.window = menu->wndCtrl_About()->window();
  page.textViews = {menu->lab_ProgramName, menu->lab_ProgramVersion, menu->lab_ProgramRight};
  page.namedViews = {{"logo", menu->img_ProgramLogo}, {"privacy", menu->privacyButton}};
  return page;
}

GalleryPage MakeExitPage(bool chair) {
  GalleryScreen();
  GalleryContainer(chair ? 3 : 1);
  GalleryPage page;
  auto exit = ExitWindowController::make();
  page.owners.push_back(exit);
  page.window = exit->window();
  page.window->rootView()->layoutSubtreeIfNeeded();
  page.textViews = {exit->leaveBtn()->titleLab(), exit->leaveBtn()->detailTitleLab()};
  if (chair) page.textViews.push_back(exit->closeBtn()->titleLab());
  page.namedViews = {{"leave", exit->leaveBtn()}, {"end", exit->closeBtn()}};
  std::weak_ptr<ExitWindowController> weak = exit;
  page.shown = [weak] {
    if (auto me = weak.lock()) me->showKQWindow();
  };
  return page;
}

GalleryPage MakeUploadLogPage(const std::string& state) {
  GalleryScreen();
  static GalleryUploadTool tool;
  tool.state = state;
  DiagnosticsServices::setUploadLogTool(&tool);
  GalleryPage page;
  auto upload = UploadLogWindowController::make();
  page.owners.push_back(upload);
  page.window = upload->window();
  page.textViews = {upload->messageLab()};
  if (state != "uploading") page.textViews.push_back(upload->okBtn()->titleLab());
  page.namedViews = {{"icon", upload->icon()}, {"ok", upload->okBtn()}};
  std::weak_ptr<UploadLogWindowController> weak = upload;
  page.shown = [weak] {
    auto me = weak.lock();
    if (!me) return;
    me->showKQWindow();
    me->uploadLogAction();
    // The answer comes on the main queue.
    NSRunLoop::runUntilIdle();
    me->window()->rootView()->layoutSubtreeIfNeeded();
  };
  return page;
}
