#pragma once
// The whiteboard tab's background-colour menu: six picture buttons left to right, black,
// pink, light blue, light green, light yellow and white, reporting the board's colour
// index (0 white, 1 light green, 2 light yellow, 3 light blue, 4 pink, 5 black) through
// colorMenuCallback. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQColorMenuView final : public NSView {
 public:
  static std::shared_ptr<KQColorMenuView> make(NSRect frame);
  using NSView::NSView;
  std::function<void(long)> colorMenuCallback;
  bool performAction(const std::string& action, const Id& sender) override;
  std::shared_ptr<KQXImageButton> makeColorBtnWith(const std::string& name, const std::string& action);

 private:
  void setupUI();
};
