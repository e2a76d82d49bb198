// The home window after an account sign-in: title bar, tab buttons for the login kind and
// presence support, head button and the home page's buttons. The login kind is the stored
// login type; the own information is the reply in tests/data/home/me.json, whose
// "displayName" the head button shows while presence is supported. Presence support is
// the server's online support with the "jwp.login.enable" network feature, kept in a
// configuration channel of the page's own.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/UserObjects.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"

namespace {

// The "displayName" of the own-information reply, or "" when the file has none.
std::string OwnName() {
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/me.json");
  std::stringstream text;
  text << file.rdbuf();
  auto reply = std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
  auto result = reply ? std::dynamic_pointer_cast<NSDictionary>(reply->objectForKey("result")) : nullptr;
  auto name = result ? result->objectForKey("displayName") : nullptr;
  return name ? name->description() : std::string();
}

testsupport::ConfigCentreContainer* g_features = nullptr;
ConfigChannelAdapter* g_channel = nullptr;

void SupportPresence(MeetingFrontService& front) {
  g_features = new testsupport::ConfigCentreContainer();
  g_channel = new ConfigChannelAdapter(g_features->channel(), nullptr);
  // Kept to the end of the process, as the window reads the features until then; ended
  // before the statics they were made after.
  std::atexit([] {
    FeatureManager::useChannel(nullptr);
    delete g_channel;
    delete g_features;
  });
  if (!g_features->ok()) return;
  FeatureManager::useChannel(g_channel);
  g_channel->set("jwp.login.enable", "True");
  front.setServerSupportType(3);
}

}  // namespace

GalleryPage MakeHomePage(const std::string& login, bool presence) {
  // 0 is a public-cloud login, 1 a private deployment's.
  NSUserDefaults::standardUserDefaults().setInteger(login == "private" ? 1 : 0, MeetingFrontService::kLoginTypeKey);
  static auto front = std::make_shared<MeetingFrontService>();
  front->install();
  if (presence) SupportPresence(*front);
  auto mine = std::make_shared<TagUserInfoObj>();
  mine->displayName = NSMutableString::make(OwnName());
  KQDataManager::shared().setMyUserInfo(mine);
  auto& manager = ViewControllerManager::sharedInstance();
  manager.install();
  auto home = manager.mainSplit();
  GalleryPage page;
  page.window = bl_window(*home);
  page.owners.push_back(home);
  page.shown = [home] { bl_showWindow(*home); };
  page.namedViews.emplace_back("home", home->homeBtn());
  if (home->contactsBtn()) page.namedViews.emplace_back("contacts", home->contactsBtn());
  if (home->fileButton()) page.namedViews.emplace_back("file", home->fileButton());
  page.namedViews.emplace_back("head", home->myHeadBtn());
  return page;
}
