// The in-meeting invitation window after a private deployment's account login with
// online presence: the contacts page over the company in tests/data/home/company.json
// (its departments, its people in a cache of the page's own), the whole company listed
// and the people named under "chosen" ticked, in that order.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/home/contacts/KQContactsInvitation.h"
#include "ui/home/contacts/KQContactsTreeView.h"
#include "ui/home/invite/KQInvitationController.h"

namespace {

// Servers with online presence, nothing else.
class PresenceServers final : public IFrontServices {
 public:
  bool isEnableNetwork() override { return true; }
  // Does nothing, so login parameters passed to this service are not written anywhere.
  void saveLoginParam2Cache(const Id&) override {}
  bool isSupportOnline() override { return true; }
  int kq_JWPNetworkFeatureType() override { return 2; }
  void releaseMeetingFrontManager() override {}
};

// Gives 0 when the key is missing or its value is not a number, so callers cannot tell an absent
// field from a stored 0. The dictionary itself must not be null.
int64_t Integer(const std::shared_ptr<NSDictionary>& item, const char* key) {
  auto number = std::dynamic_pointer_cast<NSNumber>(item->objectForKey(key));
  return number ? number->integerValue() : 0;
}

}  // namespace

// Builds the node for one department and calls itself for each entry of "subDepartments". The
// level is passed down, not read from the data: the company called with 1 has departments at level
// 2 and their sub-departments at 3. Entries that are not dictionaries are skipped.
std::shared_ptr<BLTreeNodeModel> GalleryDepartment(const std::shared_ptr<NSDictionary>& item, int64_t level) {
  auto node = std::make_shared<BLTreeNodeModel>();
  node->nodeId = Integer(item, "depId");
  node->parentNodeId = Integer(item, "parentDepId");
  node->nodeLevel = level;
  if (auto name = item->objectForKey("depName")) node->name->setString(name->description());
  if (auto children = std::dynamic_pointer_cast<NSArray>(item->objectForKey("subDepartments")))
    for (const Id& child : children->items())
      if (auto department = std::dynamic_pointer_cast<NSDictionary>(child)) node->nextNodes->addObject(GalleryDepartment(department, level + 1));
  return node;
}

GalleryPage MakeInvitePage() {
  GalleryPage page;
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/company.json");
  std::stringstream text;
  text << file.rdbuf();
  auto company = std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
  auto departments = company ? std::dynamic_pointer_cast<NSDictionary>(company->objectForKey("departments")) : nullptr;
  auto contacts = company ? std::dynamic_pointer_cast<NSArray>(company->objectForKey("contacts")) : nullptr;
  // Ends with a page that has no window when either part is missing. Past this point company is
  // also known to be set, since both parts are read from it.
  if (!departments || !contacts) return page;

  // Static because its address is handed to UiServices, which goes on using it after this function
  // has returned.
  static PresenceServers servers;
  UiServices::setFrontServices(&servers);
  // 1 is the private login type, the value the layout chooser's page also uses for a private
  // server.
  NSUserDefaults::standardUserDefaults().setInteger(1, MeetingFrontService::kLoginTypeKey);
  auto login = KQWndLoginCtrl::instance();
  login->loginParam = std::make_shared<LoginParamObj>();
  login->loginParam->bLoginWithUnRegister = 0;
  // The company's people in a cache of the page's own, in the home folder (a run left
  // nothing behind in the shared temporary folder), made anew on each run.
  const char* home = std::getenv("HOME");
  // Checked before the path is built: an empty HOME would give a relative folder, and the removal
  // below would then work in the current directory.
  if (!home || !*home) return page;
  const std::filesystem::path folder = std::filesystem::path(home) / ".uigallery-invite";
  // With an error code the calls below report failure without throwing; a folder that is not there
  // yet is no error for the removal.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // create_directories also returns false when the folder already exists, so a removal that failed
  // ends here with an empty page instead of mixing in the last run's data.
  if (!std::filesystem::create_directories(folder, ignored)) return page;
  static ObjectTableStore* store = nullptr;
  store = new ObjectTableStore((folder / "webcache.db").string());
  KQDBManager::setStore(store);
  store->createTable(KQDBManager::contactsTableName(), TagOnlineUserInfoObj());
  DBRows rows;
  for (const Id& item : contacts->items()) {
    auto person = std::dynamic_pointer_cast<NSDictionary>(item);
    if (!person) continue;
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = Integer(person, "userId");
    contact->deptID = Integer(person, "deptId");
    contact->sortID = contact->userID;
    contact->status = uint64_t(Integer(person, "status"));
    if (auto name = person->objectForKey("nickname")) contact->nickname->setString(name->description());
    rows.push_back(contact);
  }
  // The table has to be filled before the contacts page is shown below. rows holds only the
  // entries that were dictionaries, and its size is what the wait further down compares with.
  store->clearAndSave(rows, KQDBManager::contactsTableName());

  auto controller = KQInvitationController::make();
  page.window = controller->window();
  if (!page.window) return page;
  // Keeps the controller, and with it the contacts page and its views, alive after this function
  // returns.
  page.owners.push_back(controller);
  controller->languageChanged();
  auto contactsPage = controller->contactsVC;
  contactsPage->viewWillAppear();
  contactsPage->contactsTreeView->showTree(GalleryDepartment(departments, 1));
  // The member list fills while the run loop turns, so the ticking below must wait until it holds
  // as many people as were saved.
  NSRunLoop::runUntil([&] { return contactsPage->deptUserList.size() == rows.size(); }, 5000);
  // The outer loop follows the "chosen" list and the inner one looks up the row, so rows are
  // ticked in the chosen order. With IDs 7 and 3 chosen, 7 at row 2 and 3 at row 0, row 2 is
  // selected first, then row 0. An ID that is not listed selects nothing.
  if (auto chosen = std::dynamic_pointer_cast<NSArray>(company->objectForKey("chosen")))
    for (const Id& id : chosen->items())
      for (size_t row = 0; row < contactsPage->searchedDeptUserList.size(); ++row)
        if (contactsPage->searchedDeptUserList[row]->userID == std::dynamic_pointer_cast<NSNumber>(id)->integerValue())
          contactsPage->deptTableView->selectRow(long(row));
  page.namedViews.emplace_back("tree", contactsPage->contactsTreeView);
  page.namedViews.emplace_back("members", contactsPage->deptTableView);
  page.namedViews.emplace_back("chosen", contactsPage->resultTableView);
  page.namedViews.emplace_back("count", contactsPage->selectedUserLab);
  page.textViews.push_back(contactsPage->selectedUserLab);
  return page;
}
