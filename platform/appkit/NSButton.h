#pragma once
// Push buttons with a replaceable cell, as the platform's: the button holds the title,
// font, image, enabled flag, target and action; its cell draws it (bezel, then image,
// then title, each step an overridable call) and carries the highlighted look while
// the mouse is down (a cell that highlights by its contents then shows its alternate
// image). A click (down, then up inside) sends the action through the
// application; a nil target means the responder chain.
// A switch button (a check box) draws a box with its title on the right and turns its
// state between off and on with each click, before the action is sent. A radio button
// draws a circle with its title on the right and turns on with each click (never off);
// the action sets its siblings' states, as no grouping is kept.
// A key equivalent presses the button from its window's keyboard: Return ("\r") and
// Escape ("\x1b") with no modifier, or another key with the modifiers of its mask.
// Leaves out: button types other than push, switch and radio, mixed states, continuous sending, the press-and-hold tracking loop (the window delivers the up).
#include <memory>
#include <string>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSView.h"

class NSButton;

// kToggle shows the alternate image while the state is on.
enum class NSButtonType { kMomentaryPushIn = 7, kToggle = 2, kSwitch = 3, kRadio = 4 };
constexpr long NSControlStateValueOff = 0;
constexpr long NSControlStateValueOn = 1;
// What a pressed cell changes of its look (highlightsBy); none leaves it as it is.
constexpr long NSNoCellMask = 0;
constexpr long NSContentsCellMask = 1;
constexpr long NSPushInCellMask = 2;
constexpr long NSChangeGrayCellMask = 4;
constexpr long NSChangeBackgroundCellMask = 8;

class NSButtonCell : public NSObject {
 public:
  NSButtonCell() = default;
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  NSFontRef font() const { return m_font; }
  void setFont(NSFontRef font) { m_font = std::move(font); }
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
  long highlightsBy() const { return m_highlightsBy; }
  void setHighlightsBy(long mask) { m_highlightsBy = mask; }
  bool isBordered() const { return m_bordered; }
  void setBordered(bool bordered) { m_bordered = bordered; }
  long bezelStyle() const { return m_bezelStyle; }
  void setBezelStyle(long style) { m_bezelStyle = style; }
  NSImageRef image() const { return m_image; }
  void setImage(NSImageRef image) { m_image = std::move(image); }
  // Drawn in place of the image while the cell is highlighted and highlights by its
  // contents (NSContentsCellMask).
  NSImageRef alternateImage() const { return m_alternateImage; }
  void setAlternateImage(NSImageRef image) { m_alternateImage = std::move(image); }
  NSImageScaling imageScaling() const { return m_imageScaling; }
  void setImageScaling(NSImageScaling scaling) { m_imageScaling = scaling; }
  // The image the cell shows in its present state.
  NSImageRef shownImage() const;
  // Told by a toggle button: its state is on.
  void setShowsAlternateForState(bool shows) { m_alternateForState = shows; }
  NSColorRef titleColor() const { return m_titleColor; }
  void setTitleColor(NSColorRef color) { m_titleColor = std::move(color); }

  // `frame` is in the control's drawing space (cairo, y down).
  virtual void drawWithFrame(cairo_t* cr, NSRect frame, NSView& controlView);
  virtual void drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView& controlView);
  virtual void drawImage(cairo_t* cr, const NSImageRef& image, NSRect frame, NSView& controlView);
  // Answers the rectangle the title took.
  virtual NSRect drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView& controlView);

 private:
  std::string m_title;
  NSFontRef m_font;
  bool m_enabled = true;
  bool m_highlighted = false;
  long m_highlightsBy = NSPushInCellMask | NSChangeGrayCellMask;
  bool m_bordered = true;
  long m_bezelStyle = 1;
  NSImageRef m_image;
  NSImageRef m_alternateImage;
  NSImageScaling m_imageScaling = NSImageScaling::kProportionallyDown;
  NSColorRef m_titleColor;
  bool m_alternateForState = false;
};
using NSButtonCellRef = std::shared_ptr<NSButtonCell>;

class NSButton : public NSView {
 public:
  static std::shared_ptr<NSButton> make(NSRect frame = {});
  explicit NSButton(NSRect frame = {});

  const NSButtonCellRef& cell() const { return m_cell; }
  void setCell(NSButtonCellRef cell);
  std::string title() const { return m_cell->title(); }
  virtual void setTitle(const std::string& title);
  // The title drawn in a colour of its own (an attributed title of one run).
  void setAttributedTitle(const std::string& title, NSColorRef color);
  NSColorRef attributedTitleColor() const { return m_cell->titleColor(); }
  NSFontRef font() const { return m_cell->font(); }
  void setFont(NSFontRef font);
  NSImageRef image() const { return m_cell->image(); }
  void setImage(NSImageRef image);
  NSImageRef alternateImage() const { return m_cell->alternateImage(); }
  void setAlternateImage(NSImageRef image);
  NSImageScaling imageScaling() const { return m_cell->imageScaling(); }
  void setImageScaling(NSImageScaling scaling);
  bool isEnabled() const { return m_cell->isEnabled(); }
  virtual void setEnabled(bool enabled);
  bool isBordered() const { return m_cell->isBordered(); }
  void setBordered(bool bordered);
  bool isHighlighted() const { return m_cell->isHighlighted(); }
  // A cell that highlights by nothing keeps its look while pressed.
  void highlight(bool on);
  long state() const { return m_state; }
  void setState(long state);
  NSButtonType buttonType() const { return m_type; }
  void setButtonType(NSButtonType type);

  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  // Sends the action to the target through the application, the button as sender.
  bool sendAction();
  // As a click: highlights, sends, unhighlights.
  void performClick();
  const std::string& keyEquivalent() const { return m_keyEquivalent; }
  void setKeyEquivalent(const std::string& key) { m_keyEquivalent = key; }
  uint64_t keyEquivalentModifierMask() const { return m_keyMask; }
  void setKeyEquivalentModifierMask(uint64_t mask) { m_keyMask = mask; }
  // Clicks the button when the key is its equivalent and it is enabled.
  bool performKeyEquivalent(const NSEvent& event) override;

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  NSButtonCellRef m_cell;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::string m_keyEquivalent;
  uint64_t m_keyMask = 0;
  long m_state = 0;
  NSButtonType m_type = NSButtonType::kMomentaryPushIn;
  bool m_tracking = false;

  void Clicked();
  // The check box or the radio circle, then the title.
  void DrawSwitch(cairo_t* cr);
};
using NSButtonRef = std::shared_ptr<NSButton>;
