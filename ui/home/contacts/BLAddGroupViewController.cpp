/*
 * Runs the window that creates or edits a contact group: a name field above two panes, the left
 * one for picking contacts and the right one showing the picks. The left pane's selectedDatas and
 * the right pane's dataSources hold the same selection. A count observer copies left to right, and
 * the kCancelSelectedUser notification copies right to left. Both copies go through setters that
 * also refresh the OK button. OK checks the name, looks for an existing group of that name when
 * creating, and then sends the left selection to the server.
 */
#include "ui/home/contacts/BLAddGroupViewController.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/home/contacts/ContactsText.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/widgets/BLTextField.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {
// Entries of another type are skipped, so callers can use each contact in the result without a
// null check.
ContactList ContactsOf(const NSArray& array) {
  ContactList out;
  for (const Id& item : array.items())
    if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) out.push_back(contact);
  return out;
}
// Builds a new array on each call, so the two panes never share one list. The contacts inside are
// the same objects, though, and a mark set on one shows wherever it is listed.
std::shared_ptr<NSMutableArray> ArrayOf(const ContactList& contacts) {
  auto out = NSMutableArray::make();
  for (const auto& contact : contacts) out->addObject(contact);
  return out;
}
constexpr double kNameRowHeight = 30;
// The loading overlay after 1 s, error alerts on.
void GroupAttributes(BLNetAttribute& attribute) {
  attribute.showLoadingString = NSString::from("");
  attribute.delayShowLoadingSec = 1;
  attribute.isShowErrTips = true;
}
}  // namespace

std::shared_ptr<BLAddGroupViewController> BLAddGroupViewController::initGroupWindow() {
  auto controller = std::make_shared<BLAddGroupViewController>();
  bl_attachNewWindow(controller, NSRect{{0, 0}, kWindowSize});
  return controller;
}

// Covers a controller destroyed without windowExited having run; after windowExited the token is
// null and nothing is left to remove.
BLAddGroupViewController::~BLAddGroupViewController() {
  if (m_cancelToken) NSNotificationCenter::defaultCenter().removeObserver(m_cancelToken.get());
}

void BLAddGroupViewController::viewDidLoad() { BLViewController::viewDidLoad(); }

void BLAddGroupViewController::setupUI() {
  BLViewController::setupUI();
  if (auto window = bl_window(*this)) {
    window->setOnlyCloseBtn(true);
    window->setTitle("contacts_addGroup");
  }
  auto root = view();
  auto form = textFieldView();
  auto left = selectContactsVC()->view();
  auto right = selectedContactsVC()->view();
  auto ok = okBtn();
  cancelBtn();
  // A new window has neither a name nor a pick. isEnableOkBtn turns the button on once both are
  // there.
  ok->setBl_enable(false);
  ConstraintMaker::make(form, [&](ConstraintMaker& make) {
    make.left().equalTo(root).offset(20);
    make.top().equalTo(root).offset(10);
    make.right().equalTo(root).offset(-20);
    // The form does not size itself: one row of it.
    make.height().equalToConstant(kNameRowHeight);
  });
  // The left pane takes its height from the space between the form and the OK button, so it
  // stretches with the window while its width stays fixed.
  ConstraintMaker::make(left, [&](ConstraintMaker& make) {
    make.top().equalTo(form, NSLayoutAttribute::kBottom).offset(20);
    make.left().equalTo(form);
    make.width().equalToConstant(270);
    make.bottom().equalTo(ok, NSLayoutAttribute::kTop).offset(-20);
  });
  // Size and top come from the left pane, so a change there carries over. Across the window, the
  // left pane spans 20 to 290 and this one 310 to 580.
  ConstraintMaker::make(right, [&](ConstraintMaker& make) {
    make.top().equalTo(left);
    make.left().equalTo(left, NSLayoutAttribute::kRight).offset(20);
    make.width().equalTo(left);
    make.height().equalTo(left);
  });
}

// Pending layout is settled first, so that both panes have their constrained frames when their own
// viewDidAppear runs.
void BLAddGroupViewController::viewDidAppear() {
  BLViewController::viewDidAppear();
  view()->layoutSubtreeIfNeeded();
  selectContactsVC()->viewDidAppear();
  selectedContactsVC()->viewDidAppear();
}

// Keeps the two panes in step in both directions. The callbacks hold the controller weakly, since
// a strong capture could keep it alive through its own observers, and they do nothing once it is
// disposable.
void BLAddGroupViewController::setupKVO() {
  std::weak_ptr<BLAddGroupViewController> weak = std::static_pointer_cast<BLAddGroupViewController>(shared_from_this());
  bl_addObserveWithKeyPath(selectContactsVC()->tableBoxView()->selectedDatas(), "count",
                           [weak](const Id&, const Id&, NSDictionary&) {
                             if (auto self = weak.lock(); self && !isDisposable(*self))
                               self->setRightSelectedUser(self->leftSelectedUser());
                           });
  // This observer is registered as a block, so it can only be removed through the returned token,
  // not by passing the controller.
  m_cancelToken = NSNotificationCenter::defaultCenter().addObserverForName(
      kCancelSelectedUser, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock(); self && !isDisposable(*self)) self->setLeftSelectedUser(self->rightSelectedUser());
      });
}

// Builds the form on first use. The member is assigned before nameField is called, because
// nameField calls back into this method: with the member still null, the two would recurse without
// end.
std::shared_ptr<BLKeyValueView> BLAddGroupViewController::textFieldView() {
  if (m_textFieldView) return m_textFieldView;
  m_textFieldView = BLKeyValueView::make();
  m_textFieldView->placeholders = {"contacts_groupNameInput"};
  m_textFieldView->createKeyValueWithTitles({"contacts_groupName"});
  view()->addSubview(m_textFieldView);
  if (auto field = nameField())
    field->setDelegate(std::static_pointer_cast<BLAddGroupViewController>(shared_from_this()));
  return m_textFieldView;
}

// Null when the form has no rows or its first value view is not a text field box, so callers test
// the result before using it.
std::shared_ptr<NSTextField> BLAddGroupViewController::nameField() {
  auto form = textFieldView();
  if (form->valueViews.empty()) return nullptr;
  auto box = std::dynamic_pointer_cast<BLTextFieldBoxView>(form->valueViews.front());
  return box ? box->textField() : nullptr;
}

// A missing field reads as an empty name, which keeps the OK button disabled.
std::string BLAddGroupViewController::NameText() {
  auto field = nameField();
  return field ? field->stringValue() : std::string();
}

// The pane to pick from, type 0. Its allUser list is also the cache in which setSelectedUsers
// looks up a group's members.
std::shared_ptr<BLSelectContactsViewController> BLAddGroupViewController::selectContactsVC() {
  if (m_selectContactsVC) return m_selectContactsVC;
  m_selectContactsVC = BLViewController::create<BLSelectContactsViewController>();
  m_selectContactsVC->setSelectContactsType(0);
  addChildViewController(m_selectContactsVC);
  view()->addSubview(m_selectContactsVC->view());
  return m_selectContactsVC;
}

// The pane of picked contacts, type 1. Its rows are its dataSources, filled by
// setRightSelectedUser, and its own selectedDatas is not used for the selection.
std::shared_ptr<BLSelectContactsViewController> BLAddGroupViewController::selectedContactsVC() {
  if (m_selectedContactsVC) return m_selectedContactsVC;
  m_selectedContactsVC = BLViewController::create<BLSelectContactsViewController>();
  m_selectedContactsVC->setSelectContactsType(1);
  addChildViewController(m_selectedContactsVC);
  view()->addSubview(m_selectedContactsVC->view());
  return m_selectedContactsVC;
}

// A group switches the window to editing: okBtnAction then skips the name check against other
// groups and createOrEditGroup modifies instead of creating. Null leaves it creating. The name is
// filled in before the members are requested, so the OK button is judged with the name present
// when they arrive.
void BLAddGroupViewController::setEditGroupModel(const std::shared_ptr<TagGroupInfoObj>& group) {
  m_editGroupModel = group;
  if (!group) return;
  if (auto window = bl_window(*this)) window->setTitle("contacts_groupEdit");
  if (auto field = nameField()) field->setStringValue(group->name ? group->name->utf8() : std::string());
  loadGroupUserDataWithGroupID(group->groupID);
}

// A reply that is not an array leaves the selection as it was. The request does not keep the
// controller alive, so a reply after it is gone is dropped.
void BLAddGroupViewController::loadGroupUserDataWithGroupID(int64_t groupId) {
  std::weak_ptr<BLAddGroupViewController> weak = std::static_pointer_cast<BLAddGroupViewController>(shared_from_this());
  BLNetDataRequest::loadGroupUserWithGroupID(
      groupId, nullptr,
      [weak](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        auto list = ns_cast<NSArray>(result);
        if (self && list) self->setSelectedUsers(ContactsOf(*list));
      },
      nullptr);
}

// Swaps the server's member records for the cached objects of the same id, because the left pane's
// marks are matched by address. Members 5, 9, 5 with only 5 and 7 cached give a single pick, the
// cached 5.
void BLAddGroupViewController::setSelectedUsers(const ContactList& members) {
  m_selectedUsers = members;
  // One pass over the cache, one look-up per member: a scan of the cache per member
  // costs members x contacts. The first record of an id is the one marked.
  std::unordered_map<int64_t, std::shared_ptr<TagOnlineUserInfoObj>> cached;
  const ContactList& all = selectContactsVC()->allUser();
  cached.reserve(all.size());
  for (const auto& contact : all) cached.emplace(contact->userID, contact);
  ContactList picked;
  picked.reserve(members.size());
  for (const auto& member : members) {
    auto found = cached.find(member->userID);
    // A member no longer among the cached contacts is left out.
    if (found == cached.end() || !found->second) continue;
    picked.push_back(found->second);
    // A member listed twice is picked once.
    found->second = nullptr;
  }
  // Marks and both lists change together here, on the main thread: a pane drawn in
  // between never shows a marked contact missing from the lists.
  setLeftSelectedUser(picked);
  // Reads the left list back rather than using picked again, so the right pane shows exactly what
  // the left one holds.
  setRightSelectedUser(leftSelectedUser());
}

// A snapshot: changing the returned list does not change the pane's selection.
ContactList BLAddGroupViewController::leftSelectedUser() {
  return ContactsOf(*selectContactsVC()->tableBoxView()->selectedDatas()->mutableArray());
}

// Replaces the whole selection. The users must be the very objects in allUser: a different object
// with the same id would be listed but leave its row unmarked. Marks are set before reloadData so
// that the redrawn rows show them.
void BLAddGroupViewController::setLeftSelectedUser(const ContactList& users) {
  auto left = selectContactsVC()->tableBoxView();
  // The left list's marks follow the selection.
  std::unordered_set<const TagOnlineUserInfoObj*> chosen;
  chosen.reserve(users.size());
  for (const auto& contact : users) chosen.insert(contact.get());
  for (const auto& contact : selectContactsVC()->allUser()) contact->isSelected = chosen.count(contact.get()) ? 1 : 0;
  left->selectedDatas()->setMutableArray(ArrayOf(users));
  left->reloadData();
  isEnableOkBtn();
}

ContactList BLAddGroupViewController::rightSelectedUser() {
  return ContactsOf(*selectedContactsVC()->tableBoxView()->dataSources());
}

// Writes the right pane's dataSources and not the left selectedDatas that setupKVO observes, so a
// copy from left to right does not start another one.
void BLAddGroupViewController::setRightSelectedUser(const ContactList& users) {
  auto right = selectedContactsVC();
  right->tableBoxView()->setDataSources(ArrayOf(users));
  right->tableBoxView()->reloadData();
  right->updateTitle();
  isEnableOkBtn();
}

// Counts the left selection, which is also the list createOrEditGroup sends. Both setters end
// here, so a change to either pane updates the button.
void BLAddGroupViewController::isEnableOkBtn() {
  okBtn()->setBl_enable(!leftSelectedUser().empty() && !NameText().empty());
}

void BLAddGroupViewController::okBtnAction(const Id&) {
  const std::string name = NameText();
  auto text = NSString::from(name);
  if (!bl_isValidString(text)) {
    // Named, so that the tip reads as a sentence about this field.
    auto field = NSString::from(ContactsText("contacts_groupName"));
    // The shared check passes emoji and illegal characters, which a group name may not hold.
    if (!KQTools::invalidStringTips(text, field))
      NSAlertBLAdd::showAlertWithMessage(field->utf8() + ContactsText("errStrTips"));
    return;
  }
  // Editing skips the search for an existing name: the group is itself in the list, so saving it
  // under an unchanged name would be refused.
  if (m_editGroupModel) {
    createOrEditGroup();
    return;
  }
  std::weak_ptr<BLAddGroupViewController> weak = std::static_pointer_cast<BLAddGroupViewController>(shared_from_this());
  // The group list is fetched first so that a taken name is refused before a create request is
  // sent. Names are compared byte for byte, so "Team" and "team" count as different.
  BLNetDataRequest::loadGroupListWithAttributeMaker(
      [](BLNetAttribute& attribute) {
        GroupAttributes(attribute);
        // The overlay goes on covering the create request that follows.
        attribute.cancleLoading = false;
      },
      [weak, name](const Id& result, bool isCache, const RespondRef&) {
        // Waits for the server's own list. Acting on the cached one too could send the create
        // twice, once for each reply.
        if (isCache) return;
        auto self = weak.lock();
        if (!self) {
          // The request left the overlay up for a create that will not come now, so it has to be
          // taken down here.
          BLLoadingView::remove();
          return;
        }
        if (auto list = ns_cast<NSArray>(result))
          for (const Id& item : list->items())
            if (auto group = ns_cast<TagGroupInfoObj>(item); group && group->name && group->name->utf8() == name) {
              // Nothing follows to take the overlay down: the refusal does.
              BLLoadingView::remove();
              NSAlertBLAdd::showAlertWithMessage(ContactsText("contacts_groupExist"));
              return;
            }
        self->createOrEditGroup();
      },
      // No create follows a failed check for the overlay to wait for.
      [](const Id&, int64_t, const RespondRef&) { BLLoadingView::remove(); });
}

// Sends the complete list of selected ids in both cases; for an edit that is the whole membership,
// not just what changed.
void BLAddGroupViewController::createOrEditGroup() {
  auto ids = NSMutableArray::make();
  for (const auto& contact : leftSelectedUser()) ids->addObject(NSNumber::numberWithInteger(contact->userID));
  // Held weakly, so a request still running does not keep a closed window's controller alive.
  std::weak_ptr<BLViewController> weak = std::static_pointer_cast<BLViewController>(shared_from_this());
  auto maker = [weak](BLNetAttribute& attribute) {
    GroupAttributes(attribute);
    attribute.viewController = weak;
    attribute.isCloseWindow = true;
  };
  if (m_editGroupModel)
    BLNetDataRequest::modifyGroup(m_editGroupModel->groupID, NameText(), ids, maker, nullptr, nullptr);
  else
    BLNetDataRequest::createGroup(NameText(), ids, "Group", maker, nullptr, nullptr);
}

// Stops the cancel notifications, then empties both panes so that contacts are not held after the
// window is gone. Clearing the token keeps the destructor from removing the observer a second
// time.
void BLAddGroupViewController::windowExited() {
  BLViewController::windowExited();
  if (m_cancelToken) NSNotificationCenter::defaultCenter().removeObserver(m_cancelToken.get());
  m_cancelToken = nullptr;
  // Uses the members directly, since the accessors would build a missing pane just to empty it.
  for (auto picker : {m_selectContactsVC, m_selectedContactsVC}) {
    if (!picker) continue;
    picker->tableBoxView()->selectedDatas()->setMutableArray(NSMutableArray::make());
    picker->tableBoxView()->clearData();
  }
  // Only the left pane's allUser is used as the contact cache here, so it is the one that is
  // emptied and dropped.
  if (m_selectContactsVC) {
    m_selectContactsVC->allUser().clear();
    m_selectContactsVC->dropAllUser();
  }
}
