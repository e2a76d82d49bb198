/*
 * Builds a request row by narrowing the common row's name label and adding one state button to its
 * right. Each update then turns the participant's pending requests into a single picture, whose
 * number follows the order in which the pictures were added.
 */
#include "ui/meeting/members/KQViewReqUserItem.h"

#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/meeting/members/MemberRecords.h"

std::shared_ptr<KQViewReqUserItem> KQViewReqUserItem::initWithFrame(NSRect frame) {
  auto item = std::make_shared<KQViewReqUserItem>(frame);
  item->buildSubviews();
  return item;
}

void KQViewReqUserItem::buildSubviews() {
  // The base class goes first, because it creates the name label that is resized next.
  KQUserTableViewItem::buildSubviews();
  NSRect label = lab_UserName->frame();
  label.size.width = kNameWidth;
  lab_UserName->setFrame(label);
  imgBtn_ReqOpera = KQImageStateButton::make(NSMakeRect(209, 8, 24, 24));
  imgBtn_ReqOpera->setStateButtonType(3);
  // The first picture also serves as the disabled one.
  for (const char* name : {"img-requestlist-speak", "img-requestlist-video", "img-requestlist-main"})
    imgBtn_ReqOpera->addStateImage(rowImage(name));
  addSubview(imgBtn_ReqOpera);
}

void KQViewReqUserItem::updateViewByUserInfo(const RoomUserInfoObj& user) {
  showRole(user, true);
  lab_UserName->setStringValue(user.strNickName ? user.strNickName->utf8() : "");
  // The order of the tests is the priority: someone asking for both presenter and speaking gets
  // state 3, the presenter picture, and not state 1.
  if (user.bDataState == 1) imgBtn_ReqOpera->setButtonState(3);
  else if (members::isVideoWaiting(user)) imgBtn_ReqOpera->setButtonState(2);
  else if (members::audioState(user) == 1) imgBtn_ReqOpera->setButtonState(1);
}
