#pragma once
// A line of the all-users and active-users lists: the common row with the buttons of
// the participant's presenter request, audio and video states and the more button.
// Each button's state and tool tip follow the participant and the local user's rights,
// read anew at every update. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/meeting/members/KQUserTableViewItem.h"

class KQViewUserItem final : public KQUserTableViewItem {
 public:
  static constexpr double kNameWidth = 95;
  static std::shared_ptr<KQViewUserItem> initWithFrame(NSRect frame);
  explicit KQViewUserItem(NSRect frame) : KQUserTableViewItem(frame) {}

  void updateViewByUserInfo(const RoomUserInfoObj& user) override;
  // The tip for an audio state (0, 1, 2) or a video button state (1, 2, 4); another
  // value leaves the tip as it is.
  void setAudioButtonTipWithState(uint8_t state, const RoomUserInfoObj& user);
  void setVideoButtonTipWithState(uint8_t state, const RoomUserInfoObj& user);

  // The more button shows while the pointer is over the line and the local user has a
  // menu entry for others; leaving onto one of the line's own buttons keeps it.
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void resetMouseState() override;

  std::shared_ptr<KQImageStateButton> imgBtn_ReqOpera;
  std::shared_ptr<KQImageStateButton> imgBtn_AudioState;
  std::shared_ptr<KQImageStateButton> imgBtn_VideoState;
  std::shared_ptr<KQImageStateButton> imgBtn_More;

 protected:
  void buildSubviews() override;
};
