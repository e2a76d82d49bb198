#include "ui/home/lists/BLRoomListCellView.h"

#include <cinttypes>
#include <cstdio>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

constexpr float kLowPriority = 250;

}  // namespace

std::shared_ptr<BLButton> BLRoomListCellView::MakeIconButton(const char* image, float leftMargin) {
  auto button = BLButton::make();
  button->setInterval(2.0);
  button->setLeftMargin(leftMargin);
  setBl_userInteractionDisenabled(*button, true);
  button->setTitle(NSString::from(" "), NSImage::imageNamed(image), BLButtonTypeImageLeft, nullptr, "");
  button->titleLab()->setTextColor(kq_rgbByHexString("42424A", 0.7));
  addSubview(button);
  return button;
}

std::shared_ptr<BLButton> BLRoomListCellView::meetingNoBtn() {
  if (m_meetingNoBtn) return m_meetingNoBtn;
  m_meetingNoBtn = MakeIconButton("meeting_meetingID", 2.0);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto text = textLabel();
  ConstraintMaker::make(m_meetingNoBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(text, NSLayoutAttribute::kLeft);
    make.bottom().equalTo(self).offset(-8);
    make.width().equalToConstant(132).priority(kLowPriority);
    make.height().equalToConstant(15);
  });
  return m_meetingNoBtn;
}

std::shared_ptr<BLButton> BLRoomListCellView::meetingCountBtn() {
  if (m_meetingCountBtn) return m_meetingCountBtn;
  m_meetingCountBtn = MakeIconButton("meeting_userCount", 1.0);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto number = meetingNoBtn();
  ConstraintMaker::make(m_meetingCountBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(165);
    make.bottom().equalTo(number);
    make.height().equalTo(number);
    make.width().equalToConstant(100).priority(kLowPriority);
  });
  return m_meetingCountBtn;
}

std::shared_ptr<BLButton> BLRoomListCellView::startBtn() {
  if (m_startBtn) return m_startBtn;
  m_startBtn = BLButton::make();
  m_startBtn->setBkgdColor(hexStringToColor("#0F87E4"));
  m_startBtn->setTitle(NSString::from("join"), nullptr);
  m_startBtn->addAction("startBtnAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_startBtn->setTextColor(NSColor::whiteColor());
  m_startBtn->layer().cornerRadius = 4;
  m_startBtn->layer().borderWidth = 0;
  m_startBtn->layer().borderColor = nullptr;
  addSubview(m_startBtn);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(m_startBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(self).offset(-20);
    make.centerY().equalTo(self);
    make.width().equalToConstant(60);
    make.height().equalToConstant(28);
  });
  return m_startBtn;
}

void BLRoomListCellView::setUp() {
  auto text = textLabel();
  text->setFont(NSFont::systemFontOfSize(16));
  text->setTextColor(hexStringToColor("#42424A"));
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::update(text, [&](ConstraintMaker& make) { make.top().equalTo(self).offset(10); });
  meetingNoBtn();
  meetingCountBtn();
  startBtn();
}

void BLRoomListCellView::setRoomInfo(const std::shared_ptr<TagRoomInfoObj>& room) {
  m_roomInfo = room;
  layoutUI();
}

void BLRoomListCellView::layoutUI() {
  BLTableCellView::layoutUI();
  if (!m_roomInfo) return;
  // As written: a room called "join" must not show the join button's text.
  textLabel()->setStringValue(m_roomInfo->roomName ? m_roomInfo->roomName->utf8() : std::string());
  auto key = KQCommonString::getCommonStringByKey("loginWnd_cmb_Room");
  char number[128];
  // U+FF1A, the full-width colon of the room number line.
  std::snprintf(number, sizeof number, "%s\xEF\xBC\x9A%" PRId64, key ? key->utf8().c_str() : "(null)",
                m_roomInfo->roomId);
  meetingNoBtn()->titleLab()->setStringValue(number);
  meetingNoBtn()->bl_sizeToFitWidth();
  char count[64];
  std::snprintf(count, sizeof count, "%" PRId64 "/%" PRId64, m_roomInfo->curUserCount, m_roomInfo->maxUserCount);
  meetingCountBtn()->titleLab()->setStringValue(count);
  meetingCountBtn()->bl_sizeToFitWidth();
}

void BLRoomListCellView::startBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithTagRoomInfo(*m_roomInfo, 0);
}

bool BLRoomListCellView::performAction(const std::string& action, const Id& sender) {
  if (action != "startBtnAction") return BLTableCellView::performAction(action, sender);
  startBtnAction();
  return true;
}
