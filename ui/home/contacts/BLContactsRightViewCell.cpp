/*
 * Builds one contact row and keeps it in step with its record. setUp() creates the controls once,
 * setContactsModel() hands over a record, and layoutUI() redraws everything from it, so a reused
 * cell keeps nothing of the contact before. Presses go the other way: a check changes the record
 * and the table's list of checked ids, while an invitation or a favourite change goes out as a
 * request. Answers may arrive after the cell is gone or shows somebody else, so the callbacks hold
 * the cell weakly.
 */
#include "ui/home/contacts/BLContactsRightViewCell.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/contacts/BLContactsRightViewController.h"

namespace {

// The key does double duty: it looks up the translated text and is shown itself when the lookup
// finds none.
struct Badge {
  const char* image;
  const char* key;
  const char* colour;
};

// The default branch takes each status other than 0 and 1, so a status of 5 gets the same badge as
// 2.
Badge BadgeOf(uint64_t status) {
  switch (status) {
    case 1: return {"contacts_state_meeting", "inMeeting", "f77376"};
    case 0: return {"contacts_state_offline", "offline", "94949D"};
    default: return {"contacts_state_online", "online", "37A700"};
  }
}

// A function record that is not there yet counts as no right, so Invite stays disabled until one
// is present.
bool MayCallOnline() {
  const auto& functions = KQDataManager::shared().myUserFunctionObj();
  return functions && functions->isOnlineCall();
}

// Both requests take a list of ids, so the row's single user travels as a list of one.
std::shared_ptr<NSArray> OneId(int64_t id) { return NSArray::with({NSNumber::numberWithInteger(id)}); }

}  // namespace

BLContactsRightViewCell::~BLContactsRightViewCell() {
  // The observer from setUp() is registered under this object and has to go with it. The timer
  // exists only after a first invitation, hence the test before cancelling.
  NSNotificationCenter::defaultCenter().removeObserver(this);
  if (m_inviteGate) BLGCDTimer::cancelTimer(m_inviteGate);
}

// Needs a cell already owned by a shared_ptr, because shared_from_this() is used throughout; it
// cannot run from a constructor.
void BLContactsRightViewCell::setUp() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  selecteBtn();
  ConstraintMaker::make(textLabel(), [&](ConstraintMaker& make) { make.width().lessThanOrEqualToConstant(200); });
  subTextLabel();

  m_onlineBtn = BLButton::initWithTile(NSString::from(" "), NSImage::imageNamed("contacts_state_online"),
                                       BLButtonTypeImageLeft, BLButton::ActionBlock{});
  // The badge is a button only for its picture and text side by side; it takes no presses.
  setBl_userInteractionDisenabled(*m_onlineBtn, true);
  m_onlineBtn->setChangeLanguage(false);
  m_onlineBtn->setTextColor(kq_rgbByHexString("37A700"));
  m_onlineBtn->setLeftMargin(40);
  m_onlineBtn->titleLab()->setAlignment(NSTextAlignment::kLeft);
  addSubview(m_onlineBtn);
  ConstraintMaker::make(m_onlineBtn, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self).offset(13);
    make.centerY().equalTo(self);
    make.height().equalTo(self);
    make.width().equalToConstant(130);
  });

  // The cell owns its buttons and they own their actions, so a strong pointer in an action would
  // keep the cell alive for good.
  std::weak_ptr<BLContactsRightViewCell> weak = std::static_pointer_cast<BLContactsRightViewCell>(shared_from_this());
  m_collectionBtn = BLButton::make();
  m_collectionBtn->setNormalImage(NSImage::imageNamed("contacts_collectionUser"));
  m_collectionBtn->setSelectedImage(NSImage::imageNamed("contacts_collectionUser_ed"));
  m_collectionBtn->addAction([weak](const std::shared_ptr<BLButton>&) {
    if (auto cell = weak.lock()) cell->collectionBtnAction();
  });
  addSubview(m_collectionBtn);
  ConstraintMaker::make(m_collectionBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(self).offset(-10);
    make.centerY().equalTo(self);
    make.height().equalTo(self);
    make.width().equalTo(m_collectionBtn, NSLayoutAttribute::kHeight);
  });

  m_inviteBtn = BLButton::make();
  m_inviteBtn->setNormalImage(NSImage::imageNamed("contacts_invite"));
  m_inviteBtn->setToolTip(NSString::from("invite"));
  m_inviteBtn->addAction([weak](const std::shared_ptr<BLButton>&) {
    if (auto cell = weak.lock()) cell->inviteBtnAction();
  });
  addSubview(m_inviteBtn);
  // Invite takes its place and size from the favourite button, which therefore has to be built and
  // added first.
  ConstraintMaker::make(m_inviteBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(m_collectionBtn, NSLayoutAttribute::kLeft).offset(-20);
    make.top().equalTo(m_collectionBtn);
    make.width().equalTo(m_collectionBtn);
    make.height().equalTo(m_collectionBtn);
  });

  bl_addNotificationWithName(shared_from_this(), kNotificationUserFunctionUpdate, nullptr,
                             [weak](const NSNotification&) {
                               if (auto cell = weak.lock()) cell->layoutUI();
                             });
}

void BLContactsRightViewCell::setContactsModel(std::shared_ptr<TagOnlineUserInfoObj> contact) {
  m_contactsModel = std::move(contact);
  setCellModel(m_contactsModel);
  layoutUI();
}

void BLContactsRightViewCell::layoutUI() {
  const auto& contact = m_contactsModel;
  // Without a record there is nothing to draw, and without the badge button setUp() has not run
  // yet. The notification can also arrive while the cell has no contact.
  if (!contact || !m_onlineBtn) return;
  auto box = selecteBtn();
  box->setBl_selected(contact->isSelected != 0);
  // A missing name is written as empty text, which wipes the text of the contact shown before.
  textLabel()->setStringValue(contact->nickname ? contact->nickname->utf8() : std::string());
  subTextLabel()->setStringValue(contact->name ? contact->name->utf8() : std::string());
  const Badge badge = BadgeOf(contact->status);
  m_onlineBtn->setNormalImage(NSImage::imageNamed(badge.image));
  auto text = KQCommonString::getCommonStringByKey(badge.key);
  m_onlineBtn->titleLab()->setStringValue(text ? text->utf8() : badge.key);
  m_onlineBtn->setTextColor(kq_rgbByHexString(badge.colour));
  collectionState();

  const bool own = contact->userID == KQTools::myUserID();
  box->setBl_enable(!own);
  m_collectionBtn->setBl_enable(!own);
  const bool mayInvite = !own && MayCallOnline();
  m_inviteBtn->setBl_enable(mayInvite);
  // The tooltip gives the missing right as the reason only for other users. The own row keeps
  // "invite" although its button is disabled too.
  m_inviteBtn->setToolTip(NSString::from(own || mayInvite ? "invite" : "NotAuthorizedInviteContacts"));
}

void BLContactsRightViewCell::collectionState() {
  const bool favourite = m_contactsModel && m_contactsModel->isCollection;
  m_collectionBtn->setBl_selected(favourite);
  m_collectionBtn->setToolTip(NSString::from(favourite ? "contacts_collectioned" : "contacts_noCollection"));
}

// Reads the box's state after the press and copies it to the record and to the table's checked
// ids. The controller watches the count of such a list to set its own invite button and select-all
// box.
void BLContactsRightViewCell::selecteBtnAction(const Id&) {
  if (!m_contactsModel) return;
  auto box = selecteBtn();
  // The own row's box is disabled; a press that still arrives changes nothing.
  if (m_contactsModel->userID == KQTools::myUserID()) {
    box->setBl_selected(false);
    return;
  }
  const bool checked = box->isSelected();
  m_contactsModel->isSelected = checked ? 1 : 0;
  auto table = tableBoxView();
  if (!table) return;
  // The list holds ids, not records, so a check can be matched again when a reload brings new
  // records for the same users.
  auto id = NSNumber::numberWithInteger(m_contactsModel->userID);
  if (checked) table->selectedDatas()->addObject(id);
  else table->selectedDatas()->removeObject(id);
}

void BLContactsRightViewCell::inviteBtnAction() {
  if (!m_isCanInvite || !m_contactsModel || !m_inviteBtn->bl_enable()) return;
  // The gate closes before the request goes out and reopens by time alone, whatever the answer.
  // With 0.5 seconds, a press at 0.0 invites, one at 0.3 is ignored and one at 0.6 invites again.
  m_isCanInvite = false;
  std::weak_ptr<BLContactsRightViewCell> weak = std::static_pointer_cast<BLContactsRightViewCell>(shared_from_this());
  m_inviteGate = BLGCDTimer::timerWithAfter(kInviteGateSeconds, [weak](const BLTimer&) {
    if (auto cell = weak.lock()) cell->m_isCanInvite = true;
  });
  BLNetDataRequest::inviteUsers(
      OneId(m_contactsModel->userID), 1, 1,
      [](BLNetAttribute& attribute) {
        attribute.showLoadingString = NSString::from("");
        attribute.isShowErrTips = true;
      },
      nullptr, nullptr);
}

void BLContactsRightViewCell::collectionBtnAction() {
  if (!m_contactsModel || m_contactsModel->userID == KQTools::myUserID()) return;
  // The direction comes from the look of the button, which flips at once; the record changes only
  // on success. Both answers end in collectionState(), which redraws from the record and so turns
  // the button back after a refusal.
  const bool add = !m_collectionBtn->isSelected();
  m_collectionBtn->setBl_selected(add);
  std::weak_ptr<BLContactsRightViewCell> weak = std::static_pointer_cast<BLContactsRightViewCell>(shared_from_this());
  // The record is held by the callbacks themselves, since m_contactsModel may point to another
  // contact when the answer comes.
  auto contact = m_contactsModel;
  BLNetDataRequest::collectionUsers(
      OneId(contact->userID), add, nullptr,
      [weak, contact, add](const Id&, bool, const RespondRef&) {
        // Record and cache are updated before the cell is looked at, so the change is kept even
        // when the row has gone. Only the isCollection column is written, for the row with this
        // userID.
        contact->isCollection = add ? 1 : 0;
        KQDBManager::store().updateObjects({contact}, "userID", {"isCollection"},
                                           BLDBModel::dbTableName(KQDBManager::kContactsTable));
        auto cell = weak.lock();
        if (!cell) return;
        // The cell may show another contact by now: only its own record's look follows.
        if (cell->m_contactsModel == contact) cell->collectionState();
        if (auto list = std::dynamic_pointer_cast<BLContactsRightViewController>(bl_viewController(*cell)))
          list->loadCollectionListData();
      },
      [weak, contact, add](const Id&, int64_t code, const RespondRef&) {
        UiLogLine("contacts: favourite %s of user %lld refused (%lld)", add ? "add" : "removal",
                  static_cast<long long>(contact->userID), static_cast<long long>(code));
        auto cell = weak.lock();
        if (cell && cell->m_contactsModel == contact) cell->collectionState();
      });
}
