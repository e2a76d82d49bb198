#pragma once
// A line of the member panel: the participant's role icon and name over a hover
// highlight that shows while the pointer is over the line. KQViewUserItem (all and
// active lists) and KQViewReqUserItem (request list) add their buttons. Make one with
// initWithFrame of the subclass; its subviews and tracking area need the object
// shared. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"

class RoomUserInfoObj;

class KQUserTableViewItem : public NSView {
 public:
  static constexpr double kRowWidth = 240, kRowHeight = 40;

  explicit KQUserTableViewItem(NSRect frame) : NSView(frame) {}

  // A picture of the rows by name, loaded once for the process and shared by every row.
  static NSImageRef rowImage(const std::string& name);
  // The role icon's name: presenter, telephone, mobile device, group and right, tested
  // in this order; the request list's rows test neither telephone nor group.
  static std::string roleIconName(const RoomUserInfoObj& user, bool requestRow);
  // "F96900" for the presenter, else "42424A".
  static std::string nameColorHex(const RoomUserInfoObj& user);

  int64_t userID() const { return m_userID; }
  void setUserID(int64_t userID) { m_userID = userID; }
  // Hides the hover highlight (and what else shows only under the pointer).
  virtual void resetMouseState();
  virtual void updateViewByUserInfo(const RoomUserInfoObj&) {}

  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

  std::shared_ptr<NSImageView> imgView_Float;
  std::shared_ptr<NSImageView> imgView_User;
  std::shared_ptr<NSTextField> lab_UserName;

 protected:
  // The common subviews and the tracking area; a subclass adds its own after.
  virtual void buildSubviews();
  // Role icon and name colour of the participant.
  void showRole(const RoomUserInfoObj& user, bool requestRow);

 private:
  int64_t m_userID = 0;
};
