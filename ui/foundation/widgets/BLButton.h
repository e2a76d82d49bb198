#pragma once
// The general button of the client: no bezel, a title label, an icon and optional
// background picture, selection bar, right-hand button and separator as child views,
// made on first use and placed by constraints after the layout type's bits. It has a
// selected and an unselected look, dims while pressed, ignores a second click for
// 300 ms after one that sent its action, can pop up a menu on press, and takes its tool
// tip as a text key, applied on the next turn of the main queue.
// Every drawing pass lays the icon and title out again.
// Subclasses override setUp and call it first; make them through create<T>().
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLImageView.h"

class BLLabel;
class BLLineView;
class BLMenu;

enum BLButtonType : int {
  BLButtonTypeImageTop = 2,        // icon above the title; title at 10 points
  BLButtonTypeImageLeft = 4,       // icon left of the title
  BLButtonTypeTitleOverImage = 8,  // both centred, the title in front
  BLButtonTypeLeftMargin = 16,     // icon (or title) at the left margin
};

class BLButton : public NSButton {
 public:
  using ActionBlock = std::function<void(const std::shared_ptr<BLButton>& button)>;
  static constexpr uint32_t kClickGuardMs = 300;

  // The inherited creation, then setUp.
  template <class T = BLButton>
  static std::shared_ptr<T> create() {
    auto button = std::make_shared<T>();
    button->setUp();
    return button;
  }
  static std::shared_ptr<BLButton> make() { return create<BLButton>(); }
  // Title (a text key unless changeLanguage is NO), image, layout type (stored without
  // laying out) and the click block.
  static std::shared_ptr<BLButton> initWithTile(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                                                ActionBlock block);
  static std::shared_ptr<BLButton> initWithTile(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                                                const std::shared_ptr<NSResponder>& target, const std::string& action);
  // The title shows in the label (a text key unless changeLanguage is turned off).
  static std::shared_ptr<BLButton> buttonWithTitle(const std::string& title, const std::shared_ptr<NSResponder>& target,
                                                   const std::string& action);
  BLButton() = default;
  virtual void setUp();

  // Content and actions. Nil arguments keep the current title or image. The inherited
  // setTitle sets the platform title, which the button keeps empty.
  using NSButton::setTitle;
  void setTitle(const std::shared_ptr<NSString>& title, NSImageRef image);
  void setTitle(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                const std::shared_ptr<NSResponder>& target, const std::string& action);
  void addAction(ActionBlock block);
  void addAction(const std::string& action, const std::shared_ptr<NSResponder>& target);
  void btnAction();
  const ActionBlock& actionBlock() const { return m_actionBlock; }
  bool performAction(const std::string& action, const Id& sender) override;

  int btnType() const { return m_btnType; }
  void setBtnType(int type);
  float leftMargin() const { return m_leftMargin; }
  void setLeftMargin(float margin);
  float topMargin() const { return m_topMargin; }
  void setTopMargin(float margin);
  float interval() const { return m_interval; }
  void setInterval(float interval) { m_interval = interval; }
  float tapAlphaValue() const { return m_tapAlpha; }
  void setTapAlphaValue(float alpha) { m_tapAlpha = alpha; }
  void layoutImageTile(int type);
  void bl_sizeToFitWidth();

  // State.
  bool isSelected() const { return m_selected; }
  void setBl_selected(bool selected);
  bool bl_enable() const { return m_enable; }
  void setBl_enable(bool enable);
  bool changeLanguage() const { return m_changeLanguage; }
  void setChangeLanguage(bool on) { m_changeLanguage = on; }
  // The caller's payload, held strongly: callers pass values made on the spot.
  const Id& userInfo() const { return m_userInfo; }
  void setUserInfo(Id info) { m_userInfo = std::move(info); }

  // Looks.
  const NSColorRef& textColor() const { return m_textColor; }
  void setTextColor(NSColorRef color);
  const NSColorRef& selectedTextColor() const { return m_selectedTextColor; }
  void setSelectedTextColor(NSColorRef color) { m_selectedTextColor = std::move(color); }
  const NSColorRef& bkgdColor() const { return m_bkgdColor; }
  void setBkgdColor(NSColorRef color) { m_bkgdColor = std::move(color); }
  const NSColorRef& selectedBkgdColor() const { return m_selectedBkgdColor; }
  void setSelectedBkgdColor(NSColorRef color) { m_selectedBkgdColor = std::move(color); }
  bool defSelBkdgColor() const { return m_defSelBkdgColor; }
  void setDefSelBkdgColor(bool on);
  const NSColorRef& disableColor() const { return m_disableColor; }
  void setDisableColor(NSColorRef color) { m_disableColor = std::move(color); }
  const NSColorRef& enableColor() const { return m_enableColor; }
  void setEnableColor(NSColorRef color) { m_enableColor = std::move(color); }
  const NSImageRef& normalImage() const { return m_normalImage; }
  void setNormalImage(NSImageRef image);
  const NSImageRef& selectedImage() const { return m_selectedImage; }
  void setSelectedImage(NSImageRef image) { m_selectedImage = std::move(image); }

  // Child views, made on first use. The setters store a view without adding it.
  std::shared_ptr<BLLabel> titleLab();
  void setTitleLab(std::shared_ptr<BLLabel> label) { m_titleLab = std::move(label); }
  std::shared_ptr<BLImageView> icoView();
  void setIcoView(std::shared_ptr<BLImageView> view) { m_icoView = std::move(view); }
  std::shared_ptr<BLImageView> bkgdImageView();
  void setBkgdImageView(std::shared_ptr<BLImageView> view) { m_bkgdImageView = std::move(view); }
  std::shared_ptr<BLImageView> selFlag();
  void setSelFlag(std::shared_ptr<BLImageView> view) { m_selFlag = std::move(view); }
  std::shared_ptr<BLButton> rightBtn();
  void setRightBtn(std::shared_ptr<BLButton> button) { m_rightBtn = std::move(button); }
  std::shared_ptr<BLLineView> lineView();
  void setLineView(std::shared_ptr<BLLineView> view) { m_lineView = std::move(view); }
  std::shared_ptr<BLMenu> leftTapMenu();
  void setLeftTapMenu(std::shared_ptr<BLMenu> menu) { m_leftTapMenu = std::move(menu); }

  // Tool tips as text keys.
  const std::shared_ptr<NSString>& toolTipString() const { return m_toolTipString; }
  void setToolTip(const std::shared_ptr<NSString>& key);
  void removeAllToolTips();
  void reloadToolTip();

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void mouseDragged(const NSEvent&) override {}
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

 private:
  std::shared_ptr<BLButton> Self() { return std::static_pointer_cast<BLButton>(shared_from_this()); }
  void ShowTitleColor(const NSColorRef& color);

  ActionBlock m_actionBlock;
  std::shared_ptr<NSString> m_toolTipString;
  NSColorRef m_textColor, m_selectedTextColor, m_bkgdColor, m_selectedBkgdColor, m_disableColor, m_enableColor;
  bool m_defSelBkdgColor = false;
  NSImageRef m_selectedImage, m_normalImage;
  float m_interval = 5, m_leftMargin = -1, m_topMargin = -1, m_tapAlpha = 0.8f;
  int m_btnType = 0;
  Id m_userInfo;
  bool m_selected = false;
  bool m_enable = true;
  // Set for 300 ms after a click sent the action; kept apart from m_enable so that an
  // action disabling its own button is not undone when the guard ends.
  bool m_clickGuard = false;
  bool m_changeLanguage = true;
  // The alpha before the last mouse down that dimmed the button; negative: none.
  double m_savedAlpha = -1;
  std::shared_ptr<BLLabel> m_titleLab;
  std::shared_ptr<BLImageView> m_icoView, m_bkgdImageView, m_selFlag;
  std::shared_ptr<BLButton> m_rightBtn;
  std::shared_ptr<BLLineView> m_lineView;
  std::shared_ptr<BLMenu> m_leftTapMenu;
};
