#pragma once
// A tab of the data-area tab bar: background picture, close button and title, built for
// any size (the system makes them 140 x 32). Selected, it shows the "changed" picture and
// a blue title; unselected, the normal picture and a black title. A left click on a
// disabled tab is swallowed; its close button still closes it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "ui/dataarea/base/KQWidgetButtonArrayItem.h"
#include "ui/foundation/widgets/KQImageStateButton.h"

class KQViewMeetingDataTabBarCtrl;

class KQTabBarItemButton final : public KQWidgetButtonArrayItem {
 public:
  // initWithTitleAndSize:size:
  static std::shared_ptr<KQTabBarItemButton> initWithTitleAndSize(const std::string& title, NSSize size);
  explicit KQTabBarItemButton(NSRect frame) : KQWidgetButtonArrayItem(frame) {}

  // Tells the strip that holds the tab that its close was asked for.
  void closedAction();
  void onNormalState() override;
  void onChangedState() override;
  void setTitle(const std::string& title) override;
  void mouseDown(const NSEvent& event) override;
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSImageView> imgView_Background;
  std::shared_ptr<NSTextField> lab_Title;
  std::shared_ptr<KQImageStateButton> imgBtn_Closed;
  static constexpr int64_t int_TitleFontHeight = 12;
  static constexpr int64_t int_PaddingLeft = 10;
  static constexpr int64_t int_PaddingRight = 5;
  static constexpr int64_t int_Space = 5;
  static constexpr NSSize size_ImgBtn{16, 16};
  std::weak_ptr<KQViewMeetingDataTabBarCtrl> tabBarCtrl;

 private:
  void Build();
};
