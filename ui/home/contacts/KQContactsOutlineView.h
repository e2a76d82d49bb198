#pragma once
// The department tree's outline: its disclosure buttons are the pictures
// "contacts_close" (closed) and "contacts_open" (open), without border or title.
// Main thread only.
#include <memory>

#include "platform/appkit/NSOutlineView.h"

class KQContactsOutlineView final : public NSOutlineView {
 public:
  static std::shared_ptr<KQContactsOutlineView> make(NSRect frame = {}) {
    return std::make_shared<KQContactsOutlineView>(frame);
  }
  using NSOutlineView::NSOutlineView;
  std::shared_ptr<NSButton> makeDisclosureButton() override;
};
