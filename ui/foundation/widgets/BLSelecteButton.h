#pragma once
// A check box made from a BLButton: each click that the button sends flips its selected
// state and with it the box picture ("checkbox" / "checkbox_sel"), so a second click
// within the button's 300 ms guard is ignored. Main thread only.
#include <memory>

#include "ui/foundation/widgets/BLButton.h"

class BLSelecteButton final : public BLButton {
 public:
  static std::shared_ptr<BLSelecteButton> make();
  void selecteBtnAction(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;
};
