#pragma once
// A BLButton styled as a list-filter tab: white rounded background (radius 4, no
// border), icon and title from a 20-point left margin, and when selected a blue bar at
// the left edge and a blue title ("#0F87E4"); hover in the key window shows both faintly.
// Make it with BLButton::create<KQSelecteButton>(). Main thread only.
#include "ui/foundation/widgets/BLButton.h"

class KQSelecteButton final : public BLButton {
 public:
  void setUp() override;
};
