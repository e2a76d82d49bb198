#pragma once
// A line of the requesting-users list: the common row and one button showing the most
// important pending request (presenter over video over speaking). Main thread only.
#include <memory>

#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/meeting/members/KQUserTableViewItem.h"

class KQViewReqUserItem final : public KQUserTableViewItem {
 public:
  static constexpr double kNameWidth = 167;
  static std::shared_ptr<KQViewReqUserItem> initWithFrame(NSRect frame);
  explicit KQViewReqUserItem(NSRect frame) : KQUserTableViewItem(frame) {}

  void updateViewByUserInfo(const RoomUserInfoObj& user) override;

  std::shared_ptr<KQImageStateButton> imgBtn_ReqOpera;

 protected:
  void buildSubviews() override;
};
