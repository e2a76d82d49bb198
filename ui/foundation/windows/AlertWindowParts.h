#pragma once
// The parts the client's small message windows share: the blue OK (or white Cancel)
// button, the 14-point "42424A" message label, and the layout of icon, message and OK
// (icon at left and top from the content's top-left corner, the message 10 to its
// right and centred on it, OK 100 x 30 with its corner 15 inside the bottom right).
// Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"

void StyleAlertWindowButton(BLButton& button, bool primary);
std::shared_ptr<KQLabel> AlertWindowMessageLabel();
void PlaceAlertWindowParts(const std::shared_ptr<NSView>& content, const std::shared_ptr<NSImageView>& icon, double top,
                           double left, double side, const std::shared_ptr<KQLabel>& message,
                           const std::shared_ptr<BLButton>& ok);
