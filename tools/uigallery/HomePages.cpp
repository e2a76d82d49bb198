// The home window after an account sign-in: title bar, tab buttons for the login kind,
// head button and the home page's buttons. The login kind is the stored login type.
#include <string>

#include "platform/foundation/NSUserDefaults.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"

GalleryPage MakeHomePage(const std::string& login) {
  // 0 is a public-cloud login, 1 a private deployment's.
  NSUserDefaults::standardUserDefaults().setInteger(login == "private" ? 1 : 0, MeetingFrontService::kLoginTypeKey);
  static auto front = std::make_shared<MeetingFrontService>();
  front->install();
  auto& manager = ViewControllerManager::sharedInstance();
  manager.install();
  auto home = manager.mainSplit();
  GalleryPage page;
  page.window = bl_window(*home);
  page.owners.push_back(home);
  page.shown = [home] { bl_showWindow(*home); };
  page.namedViews.emplace_back("home", home->homeBtn());
  page.namedViews.emplace_back("head", home->myHeadBtn());
  return page;
}
