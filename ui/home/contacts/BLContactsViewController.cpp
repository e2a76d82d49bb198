/*
 * Runs the left column of the contacts tab and decides what the detail pane beside it shows. A
 * press on an entry goes through selectedBtn, which moves the highlight, and the entry's action
 * then sets the mode of the one shared contact list controller, folds the group list and the
 * department tree, and picks a page. Answers and notifications come back later through
 * showGroupRightTips and showCollectionRightTips, which do nothing once that mode has moved on, so
 * the mode has to be set before anything is loaded. The views and both detail controllers are made
 * by their getters on first use, whoever asks first.
 */
#include "ui/home/contacts/BLContactsViewController.h"

#include <algorithm>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/contacts/BLAddGroupViewController.h"
#include "ui/home/contacts/ContactsText.h"
#include "ui/home/lists/KQCallRecordListViewController.h"

namespace {
constexpr char kColumnColor[] = "E8ECF3";
constexpr int kEntryLayout = 4;

// Puts a count behind the translated text of a key: a text of "Groups" and a count of 3 give
// "Groups(3)".
std::string Composed(const char* key, int64_t count) {
  return ContactsText(key) + "(" + std::to_string(count) + ")";
}
}  // namespace

BLContactsViewController::~BLContactsViewController() {
  for (auto& token : m_tokens) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

// Makes one entry with the shared look and ties its press to a member function. It uses
// shared_from_this, so the controller must already be held by a shared_ptr; a call from the
// constructor would throw.
std::shared_ptr<KQSelecteButton> BLContactsViewController::MakeEntry(const char* image,
                                                                     void (BLContactsViewController::*action)()) {
  auto entry = BLButton::create<KQSelecteButton>();
  entry->setTitle(NSString::from(""), NSImage::imageNamed(image));
  entry->setBtnType(kEntryLayout);
  entry->setBkgdColor(kq_rgbByHexString(kColumnColor));
  setBl_backgroundColor(*entry, kq_rgbByHexString(kColumnColor));
  entry->titleLab()->setFont(NSFont::boldSystemFontOfSize(12));
  // The button belongs to this controller and its closure lives as long as the button, so a strong
  // pointer here would keep both alive for good.
  std::weak_ptr<BLContactsViewController> weak = std::static_pointer_cast<BLContactsViewController>(shared_from_this());
  entry->addAction([weak, action](const std::shared_ptr<BLButton>&) {
    if (auto self = weak.lock(); self && !isDisposable(*self)) ((*self).*action)();
  });
  return entry;
}

std::shared_ptr<KQSelecteButton> BLContactsViewController::callRecoredBtn() {
  if (!m_callRecoredBtn) {
    m_callRecoredBtn = MakeEntry("contacts_history", &BLContactsViewController::callRecoredBtnAction);
    // This one translates its own key and follows the language.
    m_callRecoredBtn->setTitle(NSString::from("CallRecords"), nullptr);
  }
  return m_callRecoredBtn;
}

std::shared_ptr<KQSelecteButton> BLContactsViewController::collectionBtn() {
  if (!m_collectionBtn) {
    m_collectionBtn = MakeEntry("contacts_collection", &BLContactsViewController::collectionBtnAction);
    // The title is finished text with a count in it, not a key, so the button must not translate
    // it; setupText composes it again instead.
    m_collectionBtn->setChangeLanguage(false);
  }
  return m_collectionBtn;
}

std::shared_ptr<KQSelecteButton> BLContactsViewController::groupBtn() {
  if (!m_groupBtn) {
    m_groupBtn = MakeEntry("contacts_group", &BLContactsViewController::groupBtnAction);
    m_groupBtn->setChangeLanguage(false);
    auto create = m_groupBtn->rightBtn();
    create->icoView()->setImage(NSImage::imageNamed("contacts_creatGroup"));
    create->setToolTip(NSString::from("contacts_addGroup"));
    std::weak_ptr<BLContactsViewController> weak = std::static_pointer_cast<BLContactsViewController>(shared_from_this());
    create->addAction([weak](const std::shared_ptr<BLButton>&) {
      if (auto self = weak.lock(); self && !isDisposable(*self)) self->addGroupAction();
    });
  }
  return m_groupBtn;
}

std::shared_ptr<KQSelecteButton> BLContactsViewController::companyTreeBtn() {
  if (!m_companyTreeBtn) {
    m_companyTreeBtn = MakeEntry("contacts_contacts", &BLContactsViewController::companyTreeBtnAction);
    m_companyTreeBtn->setChangeLanguage(false);
    m_companyTreeBtn->lineView()->setHidden(true);
  }
  return m_companyTreeBtn;
}

std::shared_ptr<BLGroupTableBoxView> BLContactsViewController::groupTableBoxView() {
  if (m_groupTableBoxView) return m_groupTableBoxView;
  m_groupTableBoxView = BLTableBoxView::create<BLGroupTableBoxView>();
  std::weak_ptr<BLContactsViewController> weak = std::static_pointer_cast<BLContactsViewController>(shared_from_this());
  // The name must match the one BLGroupTableBoxView::selectedGroup sends, letter for letter, or a
  // chosen group never arrives here. An argument that is no group becomes null and selectedGroup
  // ignores it.
  bl_delegateForSelector(m_groupTableBoxView, "selectedGroup:",
                         [weak](const Id& group, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
                           auto self = weak.lock();
                           if (self && !isDisposable(*self)) self->selectedGroup(ns_cast<TagGroupInfoObj>(group));
                         });
  return m_groupTableBoxView;
}

std::shared_ptr<KQContactsTreeView> BLContactsViewController::contactsTreeView() {
  if (m_contactsTreeView) return m_contactsTreeView;
  m_contactsTreeView = KQContactsTreeView::make();
  m_contactsTreeView->setBackgroundColor(NSColor::whiteColor());
  m_contactsTreeView->setSelectedColor(kq_rgbByHexString("f3f6fb"));
  m_contactsTreeView->setRowHeight(50);
  // The tree reports a chosen department through selectedRowWithModel, the override of this
  // interface. shared_from_this gives a base pointer, hence the dynamic cast across to the
  // delegate type.
  m_contactsTreeView->setDelegate(std::dynamic_pointer_cast<ContactsTreeViewDelegate>(shared_from_this()));
  return m_contactsTreeView;
}

std::shared_ptr<BLContactsRightViewController> BLContactsViewController::rightViewController() {
  if (!m_rightViewController) m_rightViewController = BLViewController::create<BLContactsRightViewController>();
  // Set on every call and not just at creation, so a controller made early, for instance by a
  // notification, still gets the split view this one has now.
  m_rightViewController->setSplitVC(splitVC());
  return m_rightViewController;
}

std::shared_ptr<KQCallRecordListViewController> BLContactsViewController::callRecoredVC() {
  if (!m_callRecoredVC) m_callRecoredVC = BLViewController::create<KQCallRecordListViewController>();
  m_callRecoredVC->setSplitVC(splitVC());
  return m_callRecoredVC;
}

// Stacks the six views from top to bottom, each hung on the bottom edge of the one above. The
// company entry hangs on the group list and the tree on the company entry, so a change of the
// list's height moves both without further layout code. All parts are added to the root first,
// because constraints between them need a common ancestor.
void BLContactsViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString(kColumnColor));
  auto calls = callRecoredBtn(), favourites = collectionBtn(), groups = groupBtn(), company = companyTreeBtn();
  auto list = groupTableBoxView();
  auto tree = contactsTreeView();
  for (const std::shared_ptr<NSView>& part : std::vector<std::shared_ptr<NSView>>{calls, favourites, groups, list, company, tree})
    root->addSubview(part);
  ConstraintMaker::make(calls, [&](ConstraintMaker& make) {
    make.top().equalTo(root);
    make.left().equalTo(root);
    make.width().equalTo(root);
    make.height().equalToConstant(kEntryHeight);
  });
  auto below = [&](const std::shared_ptr<NSView>& part, const std::shared_ptr<NSView>& above, double gap) {
    ConstraintMaker::make(part, [&](ConstraintMaker& make) {
      make.top().equalTo(above, NSLayoutAttribute::kBottom).offset(gap);
      make.left().equalTo(calls);
      make.width().equalTo(calls);
      make.height().equalTo(calls);
    });
  };
  below(favourites, calls, 0);
  below(groups, favourites, 0);
  ConstraintMaker::make(list, [&](ConstraintMaker& make) {
    make.top().equalTo(groups, NSLayoutAttribute::kBottom).offset(4);
    make.left().equalTo(groups);
    make.width().equalTo(groups);
    // Starts folded. BLGroupTableBoxView::ApplyHeight later updates this same height, so the
    // constraint has to exist from the start.
    make.height().equalToConstant(0);
  });
  below(company, list, 0);
  ConstraintMaker::make(tree, [&](ConstraintMaker& make) {
    make.top().equalTo(company, NSLayoutAttribute::kBottom);
    // One point past the column on each side: in a column 240 wide the tree starts at -1 and is
    // 242 wide.
    make.left().equalTo(company).offset(-1);
    make.width().equalTo(company).offset(2);
    make.height().equalToConstant(0);
  });
}

// Composes the three counted titles anew in the current language. The group and company counts are
// read again from their sources, while the favourites count comes from the remembered number.
void BLContactsViewController::setupText() {
  updateCollectionTitle(m_collectionCount);
  updateGroupTitle();
  updateCompanyTitle();
}

void BLContactsViewController::setupNotifi() {
  std::weak_ptr<BLContactsViewController> weak = std::static_pointer_cast<BLContactsViewController>(shared_from_this());
  auto observe = [&](const char* name, std::function<void(BLContactsViewController&, const NSNotification&)> handle) {
    m_tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
        name, nullptr, nullptr, [weak, handle](const NSNotification& note) {
          if (auto self = weak.lock(); self && !isDisposable(*self)) handle(*self, note);
        }));
  };
  observe(kBLNetGroupListChangeNotifi, [](BLContactsViewController& self, const NSNotification&) {
    self.updateGroupTitle();
    self.showGroupRightTips();
  });
  observe(kBLNetGroupChangeNotifi, [](BLContactsViewController& self, const NSNotification& note) {
    self.updateGroupTitle();
    auto kind = ns_cast<NSNumber>(note.object());
    // Kind 3 with the group under "model" is what BLGroupTableBoxView posts after a deletion.
    // Other kinds only need the new title.
    if (!kind || kind->integerValue() != 3 || !note.userInfo()) return;
    auto gone = ns_cast<TagGroupInfoObj>(note.userInfo()->objectForKey("model"));
    auto right = self.rightViewController();
    auto shown = right->groupInfoModel();
    // Only the deleted group's own members are taken off the pane. Groups are compared by id,
    // since a reloaded list can hold another object for the same group.
    if (!gone || !shown || right->rightViewType() != 2 || shown->groupID != gone->groupID) return;
    right->setGroupInfoModel(nullptr);
    right->tableBoxView()->clearData();
    self.showGroupRightTips();
  });
  observe(kBLNetContactsChangeNotifi, [](BLContactsViewController& self, const NSNotification&) {
    self.updateCompanyTitle();
  });
  observe(kBLNetCollectionChangeNotifi, [](BLContactsViewController& self, const NSNotification& note) {
    auto count = ns_cast<NSNumber>(note.object());
    // A notification without a number counts as no favourites, which also leads to the empty page
    // if the favourites are being shown.
    const int64_t favourites = count ? count->integerValue() : 0;
    self.updateCollectionTitle(favourites);
    self.showCollectionRightTips(favourites == 0);
  });
}

void BLContactsViewController::viewWillAppear() {
  BLViewController::viewWillAppear();
  // Paired with the opposite call in viewWillDisappear; change the two together.
  BLLoadingView::isHidden(false);
  loadAllLeftData();
}

void BLContactsViewController::viewWillDisappear() {
  BLViewController::viewWillDisappear();
  BLLoadingView::isHidden(true);
}

// Favourites are loaded on every appearance, groups and departments only on the first. After that
// the group list reloads itself on its notifications and whenever the groups entry is pressed.
void BLContactsViewController::loadAllLeftData() {
  rightViewController()->loadCollectionListData();
  if (willAppearCount() != 1) return;
  groupTableBoxView()->loadGroupListData();
  contactsTreeView()->loadDeptData();
}

void BLContactsViewController::updateCollectionTitle(int64_t count) {
  m_collectionCount = count;
  collectionBtn()->setTitle(NSString::from(Composed("contacts_collection", count)), nullptr);
}

// Counts the rows the group list holds at this moment, so it must run after they have changed:
// with three groups and one just removed, the title ends in (2).
void BLContactsViewController::updateGroupTitle() {
  groupBtn()->setTitle(
      NSString::from(Composed("contacts_group", int64_t(groupTableBoxView()->dataSources()->count()))), nullptr);
}

void BLContactsViewController::updateCompanyTitle() {
  companyTreeBtn()->setTitle(NSString::from(Composed("contacts_dept", BLNetDataRequest::contactsCount())), nullptr);
}

// Moves the highlight to the pressed entry. Call records and favourites stay selected however
// often they are pressed, while groups and company flip, and their actions read the flag
// afterwards to fold or unfold. The first press on groups turns it from false to true and opens
// the list; the second turns it back to false and closes it.
void BLContactsViewController::selectedBtn(const std::shared_ptr<BLButton>& button) {
  if (!button) return;
  // A repeated press must skip this reset. It would clear the flag just before the flip below, so
  // the flip would always give true and the list could never be folded.
  if (button != m_lastSelBtn) {
    if (m_lastSelBtn) {
      m_lastSelBtn->setBl_selected(false);
      setBl_backgroundColor(*m_lastSelBtn, kq_rgbByHexString(kColumnColor));
      m_lastSelBtn->setBkgdColor(kq_rgbByHexString(kColumnColor));
    }
    if (button == m_collectionBtn) deselectRow();
  }
  if (button == m_callRecoredBtn || button == m_collectionBtn)
    button->setBl_selected(true);
  else
    button->setBl_selected(!button->isSelected());
  if (button->isSelected()) {
    setBl_backgroundColor(*button, NSColor::whiteColor());
    button->setBkgdColor(NSColor::whiteColor());
  }
  m_lastSelBtn = button;
  companyTreeBtn()->lineView()->setHidden(!(button == m_companyTreeBtn && button->isSelected()));
}

// The most height an unfolded list may take: the view's height less 200, as much as four entries
// of kEntryHeight. A view 700 high leaves 500.
double BLContactsViewController::ListLimit() { return view()->frame().size.height - 200; }

// Passes only the limit on. The list works out its own height from its rows and updates its
// constraint itself.
void BLContactsViewController::FoldGroups(bool show, double maxHeight) {
  auto list = groupTableBoxView();
  list->isShow(show, float(maxHeight));
}

// Unlike the group list, the tree gets the full limit whenever it is shown, and its constraint is
// updated here.
void BLContactsViewController::FoldTree(bool show, double maxHeight) {
  auto tree = contactsTreeView();
  tree->isShow(show, maxHeight);
  const double height = show ? maxHeight : 0;
  ConstraintMaker::update(tree, [&](ConstraintMaker& make) { make.height().equalToConstant(height); });
}

void BLContactsViewController::hideAllLeftList() {
  FoldGroups(false, 0);
  FoldTree(false, 0);
}

void BLContactsViewController::callRecoredBtnAction() {
  selectedBtn(callRecoredBtn());
  if (auto split = splitVC()) split->showDetailVC(callRecoredVC()->getTopViewController());
  hideAllLeftList();
  // Mode 0 makes later group and favourites answers return early, so they cannot push the call
  // record list off the pane.
  rightViewController()->setRightViewType(0);
}

void BLContactsViewController::collectionBtnAction() {
  selectedBtn(collectionBtn());
  auto right = rightViewController();
  // Has to come before the load: both callbacks end in showCollectionRightTips, which acts only in
  // mode 3. If another entry is pressed before the answer arrives, the answer leaves the pane
  // alone. A failed load shows the same empty page as an empty list.
  right->setRightViewType(3);
  std::weak_ptr<BLContactsViewController> weak = std::static_pointer_cast<BLContactsViewController>(shared_from_this());
  right->loadCollectionListWithSuccessBlock(
      [weak](const ContactList& favourites) {
        if (auto self = weak.lock(); self && !isDisposable(*self)) self->showCollectionRightTips(favourites.empty());
      },
      [weak] {
        if (auto self = weak.lock(); self && !isDisposable(*self)) self->showCollectionRightTips(true);
      });
  hideAllLeftList();
}

void BLContactsViewController::groupBtnAction() {
  auto entry = groupBtn();
  selectedBtn(entry);
  rightViewController()->setRightViewType(2);
  groupTableBoxView()->loadGroupListData();
  // The list remembers this state and limit and applies them again when the rows asked for above
  // arrive, so the two calls may finish in either order.
  FoldGroups(entry->isSelected(), ListLimit());
  FoldTree(false, 0);
  // With its tree folded, the company entry must read as unselected, or its next press would flip
  // it to false and leave the tree shut.
  companyTreeBtn()->setBl_selected(false);
  showGroupRightTips();
}

void BLContactsViewController::companyTreeBtnAction() {
  auto entry = companyTreeBtn();
  selectedBtn(entry);
  FoldTree(entry->isSelected(), ListLimit());
  FoldGroups(false, 0);
  groupBtn()->setBl_selected(false);
  auto right = rightViewController();
  // A list of people already shown for a department stays as it is, so folding the tree does not
  // empty the search or mark the list for a refresh, as setRightViewType would.
  if (right->tableBoxView()->dataSources()->count() > 0 && right->rightViewType() == 1) return;
  right->setRightViewType(1);
  contactsTreeView()->showSelectedData();
}

void BLContactsViewController::addGroupAction() {
  // Judged by the rows loaded here: with 9 groups the window opens, with 10 the alert appears
  // instead.
  if (groupTableBoxView()->dataSources()->count() >= kMaxGroupCount) {
    NSAlertBLAdd::showAlertWithMessage(ContactsText("contacts_maxGroupCount"));
    return;
  }
  auto window = BLAddGroupViewController::initGroupWindow();
  bl_runModal(*window);
}

void BLContactsViewController::selectedGroup(const std::shared_ptr<TagGroupInfoObj>& group) {
  if (!group) return;
  auto list = groupTableBoxView();
  if (m_lastTableBoxView != list) deselectRow();
  auto right = rightViewController();
  right->setGroupInfoModel(group);
  if (auto split = splitVC()) split->showDetailVC(right);
  m_lastTableBoxView = list;
}

// Does not show the pane itself, unlike selectedGroup: the right controller does that when the
// department's people are delivered. The remembered table is cleared because the choice no longer
// lies in the group list.
void BLContactsViewController::selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) {
  if (!model) return;
  rightViewController()->setTreeNodeModel(model);
  m_lastTableBoxView = nullptr;
}

// The remembered table is the group list after a group was chosen, and null before that or after a
// department was chosen, when there is nothing to do.
void BLContactsViewController::deselectRow() {
  if (m_lastTableBoxView) m_lastTableBoxView->setBl_deselectRow(true);
}

void BLContactsViewController::ShowEmptyPage(const char* image, const char* key) {
  auto split = splitVC();
  if (!split) return;
  auto empty = nilDetailVC();
  empty->setTitle(key, NSImage::imageNamed(image));
  split->showDetailVC(empty);
}

// Picks the page for the groups entry: the no-groups page, the chosen group's members, or the hint
// to choose one. It runs on an entry press and after group notifications, so it may be called at
// any time and must leave other modes alone.
void BLContactsViewController::showGroupRightTips() {
  auto right = rightViewController();
  if (right->rightViewType() != 2) return;
  if (groupTableBoxView()->dataSources()->count() == 0) {
    right->tableBoxView()->clearData();
    ShowEmptyPage("contacts_null", "contacts_groupNull");
    return;
  }
  // A chosen group that is still listed keeps its members in view, even while they are
  // on their way; rows of another entry or of a group gone are not shown under groups.
  const auto& chosen = right->rowsGroupID();
  const auto listed = groupTableBoxView()->groups();
  // If the rows are of group 7 and groups 3 and 7 are listed, they are kept; once 7 is gone from
  // the list, they are cleared and the hint appears.
  const bool kept =
      chosen && std::any_of(listed.begin(), listed.end(), [&](const auto& group) { return group->groupID == *chosen; });
  if (kept) {
    if (auto split = splitVC()) {
      auto item = split->detailItem();
      // The list is shown only when another page holds the pane, so a notification does not show
      // it again over itself.
      if (!item || item->viewController().get() != right.get()) split->showDetailVC(right);
    }
    return;
  }
  right->tableBoxView()->clearData();
  showDefNilDetailTips();
}

// Serves both the favourites load and the change notification, either of which can arrive after
// the person has moved to another entry; the mode check drops those.
void BLContactsViewController::showCollectionRightTips(bool empty) {
  auto right = rightViewController();
  if (right->rightViewType() != 3) return;
  if (empty) {
    ShowEmptyPage("contacts_collectionNull", "contacts_collectionNull");
    return;
  }
  if (auto split = splitVC()) split->showDetailVC(right);
}

void BLContactsViewController::showDefNilDetailTips() { ShowEmptyPage("contacts_null", "contacts_rightTips"); }
