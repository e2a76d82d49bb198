// The home window's contacts tab over the company in tests/data/home/company.json (its
// people in a cache of the page's own): the contacts column with the groups entry
// chosen and its three groups unfolded, five members beside it (two checked, Invite on), and the
// group window editing that group, its members marked on the left and listed on the
// right. All three sit side by side in one window of 1280 x 640; below the column's
// entries, the flat department list with the company's root and "Sales" open (three
// levels).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/contacts/BLAddGroupViewController.h"
#include "ui/home/contacts/BLContactsViewController.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

namespace {

constexpr double kHeight = 640, kColumn = 320, kMembers = 340, kGap = 10, kTreeHeight = 5 * 55;

int64_t IntegerOf(const std::shared_ptr<NSDictionary>& item, const char* key) {
  auto number = std::dynamic_pointer_cast<NSNumber>(item->objectForKey(key));
  return number ? number->integerValue() : 0;
}

std::shared_ptr<TagGroupInfoObj> Group(int64_t id, const char* name, int64_t count) {
  auto group = std::make_shared<TagGroupInfoObj>();
  group->groupID = id;
  group->name->setString(name);
  group->count = count;
  return group;
}

}  // namespace

GalleryPage MakeContactsPage() {
  GalleryScreen();
  GalleryPage page;
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/company.json");
  std::stringstream text;
  text << file.rdbuf();
  auto company = std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
  auto people = company ? std::dynamic_pointer_cast<NSArray>(company->objectForKey("contacts")) : nullptr;
  if (!people) return page;

  // The company's people in a cache of the page's own, in the home folder (a killed live
  // window leaves nothing in the shared temporary folder), made anew on each run.
  const char* home = std::getenv("HOME");
  if (!home || !*home) return page;
  const std::filesystem::path folder = std::filesystem::path(home) / ".uigallery-contacts";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!std::filesystem::create_directories(folder, ignored)) return page;
  static ObjectTableStore* store = nullptr;
  store = new ObjectTableStore((folder / "webcache.db").string());
  KQDBManager::setStore(store);
  store->createTable(KQDBManager::contactsTableName(), TagOnlineUserInfoObj());
  DBRows rows;
  ContactList members, listed;
  for (const Id& item : people->items()) {
    auto person = std::dynamic_pointer_cast<NSDictionary>(item);
    if (!person) continue;
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = IntegerOf(person, "userId");
    contact->deptID = IntegerOf(person, "deptId");
    contact->sortID = contact->userID;
    contact->status = uint64_t(IntegerOf(person, "status"));
    if (auto name = person->objectForKey("nickname")) contact->nickname->setString(name->description());
    rows.push_back(contact);
    if (members.size() < 3) members.push_back(contact);
    if (listed.size() < 5) {
      // The table's own records: its checks are not the group window's marks.
      auto row = std::make_shared<TagOnlineUserInfoObj>();
      row->userID = contact->userID;
      row->deptID = contact->deptID;
      row->sortID = contact->sortID;
      row->status = contact->status;
      row->nickname->setString(contact->nickname->utf8());
      listed.push_back(row);
    }
  }
  store->clearAndSave(rows, KQDBManager::contactsTableName());
  KQDBManager::clearData();

  page.window = NSWindow::make(NSMakeRect(0, 0, 1280, kHeight), NSWindowStyleMaskTitled);
  auto content = page.window->contentView();

  auto column = BLViewController::create<BLContactsViewController>();
  auto columnView = column->view();
  columnView->setFrame(NSMakeRect(0, 0, kColumn, kHeight));
  content->addSubview(columnView);
  auto groups = NSMutableArray::make();
  for (const auto& group : {Group(7, "Design", 3), Group(8, "Operations", 2), Group(9, "Support", 5)}) groups->addObject(group);
  auto list = column->groupTableBoxView();
  list->setDataSources(groups);
  column->groupBtnAction();
  list->setDataSources(groups);
  column->updateGroupTitle();
  list->isShow(true, float(kHeight - 200));
  column->updateCollectionTitle(4);
  columnView->layoutSubtreeIfNeeded();

  // The department list: the root current and open, then "Sales" open below it.
  auto tree = BLTableBoxView::create<BLTreeTableBoxView>();
  if (auto departments = std::dynamic_pointer_cast<NSDictionary>(company->objectForKey("departments"))) {
    tree->setFrame(NSMakeRect(0, 0, kColumn, kTreeHeight));
    content->addSubview(tree);
    auto root = GalleryDepartment(departments, 1);
    tree->dataSources()->addObject(root);
    root->isSelectedBkgd = 1;
    tree->setSelecteNodeModel(root);
    tree->selectedCellWithRow(0, root);
    if (root->nextNodes->count() > 0)
      if (auto first = std::dynamic_pointer_cast<BLTreeNodeModel>(root->nextNodes->objectAtIndex(0)))
        tree->selectedCellWithRow(1, first);
  }

  auto right = column->rightViewController();
  auto rightView = right->view();
  rightView->setFrame(NSMakeRect(kColumn, 0, kMembers, kHeight));
  content->addSubview(rightView);
  // Five members, the first two checked, by a user who may call online: Invite is on.
  auto functions = std::make_shared<TagUserFunctionObj>();
  functions->userFunction->addObject(NSString::from(TagUserFunctionObj::kOnlineCall));
  KQDataManager::shared().setMyUserFunctionObj(functions);
  right->handleDataSources(listed);
  for (size_t i = 0; i < 2 && i < listed.size(); ++i) {
    listed[i]->isSelected = 1;
    right->tableBoxView()->selectedDatas()->addObject(NSNumber::numberWithInteger(listed[i]->userID));
  }
  NSRunLoop::runUntilIdle();
  rightView->layoutSubtreeIfNeeded();
  right->tableBoxView()->reloadData();

  auto editor = std::make_shared<BLAddGroupViewController>();
  auto editorView = editor->view();
  editorView->setFrame(NSMakeRect(kColumn + kMembers + kGap, 20, BLAddGroupViewController::kWindowSize.width,
                                  BLAddGroupViewController::kWindowSize.height));
  content->addSubview(editorView);
  editorView->layoutSubtreeIfNeeded();
  editor->viewDidAppear();
  NSRunLoop::runUntil([&] { return editor->selectContactsVC()->tableBoxView()->dataSources()->count() == rows.size(); }, 5000);
  editor->nameField()->setStringValue("Design");
  editor->setSelectedUsers(members);
  NSRunLoop::runUntil([&] { return editor->rightSelectedUser().size() == members.size(); }, 5000);
  editor->selectContactsVC()->tableBoxView()->reloadData();

  page.owners = {column, editor};
  page.namedViews = {{"column", columnView},
                     {"tree", tree},
                     {"groups", list},
                     {"members", right->tableBoxView()},
                     {"invite", right->invitationBtn()},
                     {"editor", editorView},
                     {"left", editor->selectContactsVC()->view()},
                     {"right", editor->selectedContactsVC()->view()}};
  page.textViews.push_back(editor->selectedContactsVC()->titleLab());
  return page;
}
