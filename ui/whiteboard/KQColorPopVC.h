#pragma once
// The mark tool's colour pop-over: a stroke and a fill button, each beside its swatch.
// Pressing one opens the shared colour panel (crayons), closes the pop-over and makes
// that button current; the panel's colour changes then reach the current button's
// swatch and callback, in device RGB, for as long as the controller lives (it stays the
// panel's target). Changes while the font panel shows, from another sender, the text
// colour and colours with no components (patterns) are ignored. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSColor.h"
#include "ui/foundation/windows/BLViewController.h"

class KQColorPopVC final : public KQViewController {
 public:
  std::weak_ptr<NSButton> strokeColorBtn, fillColorBtn;
  std::weak_ptr<NSView> strokeColorView, fillColorView;
  // The colour button pressed last.
  std::weak_ptr<NSButton> currentBtn;
  std::function<void(const NSColorRef&)> returnStrokeColor, returnFillColor;
  std::function<void()> closePopover;

  void selectStrokeColor(const Id& sender) { SelectColor(sender); }
  void selectFillColor(const Id& sender) { SelectColor(sender); }
  void openColorPanel();
  void changeColor(const Id& sender);
  void languageChanged() override;
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void SelectColor(const Id& sender);
};
