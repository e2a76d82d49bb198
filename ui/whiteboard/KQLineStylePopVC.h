#pragma once
// The mark tool's line-style pop-over: widths 1, 2, 4, 8 and 12, the five dash styles and
// the three fill modes, each button carrying its value in its tag and reporting it
// through its callback. Main thread only.
#include <functional>
#include <string>

#include "ui/foundation/windows/BLViewController.h"

class KQLineStylePopVC final : public KQViewController {
 public:
  static constexpr long kLineWidths[] = {1, 2, 4, 8, 12};
  std::function<void(long)> returnLineWidth, returnLineStyle, returnFillMode;
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
};
