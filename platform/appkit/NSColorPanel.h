#pragma once
// The shared colour panel: a palette window of crayons. A crayon picked (or a colour a
// test chooses through chooseColor) becomes the panel's colour and sends the panel's
// action to its target (nil: the responder chain) with the panel as sender, then posts
// NSColorPanelColorDidChangeNotification. The picker
// mask and mode are class settings, kept; the palette is the only picker there is.
// Leaves out: the other pickers, the colour well, alpha editing, continuous sending.
// Threads: main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFontPanel.h"
#include "platform/appkit/NSWindow.h"

enum : unsigned long { NSColorPanelCrayonModeMask = 0x80, NSColorPanelAllModesMask = 0xFFFF };
enum : long { NSColorPanelModeCrayon = 7 };
// Posted by the shared panel (the object) after a pick changed its colour.
inline constexpr const char* NSColorPanelColorDidChangeNotification = "NSColorPanelColorDidChangeNotification";

class NSColorPanel final : public NSPanel {
 public:
  static constexpr double kCrayonSide = 24, kCrayonGap = 4;
  static constexpr int kColumns = 8, kRows = 3;

  static std::shared_ptr<NSColorPanel> sharedColorPanel();
  static bool sharedColorPanelExists();
  static void setPickerMask(unsigned long mask);
  static unsigned long pickerMask();
  static void setPickerMode(long mode);
  long mode() const;

  using NSPanel::NSPanel;
  using NSWindow::orderFront;
  const char* className() const override { return "NSColorPanel"; }
  NSColorRef color() const { return m_color; }
  // Sets the colour without sending the action.
  void setColor(NSColorRef color);
  // What a pick in the palette does: the colour becomes the panel's, then the action goes.
  void chooseColor(NSColorRef color);
  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  // Shows the panel (it does not take the key window).
  void orderFront(const Id& sender);
  // The palette's crayons, row by row from the top left.
  static const NSColorRef& crayon(int index);
  // pickCrayon: (a crayon's button, its index in the tag).
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  void BuildPalette();
  NSColorRef m_color;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::shared_ptr<NSView> m_well;
};
