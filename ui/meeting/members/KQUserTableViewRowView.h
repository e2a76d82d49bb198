#pragma once
// The row view of the member panel's three tables: the platform's own row background,
// no selection colour of its own. Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"

class KQUserTableViewRowView final : public NSTableRowView {
 public:
  static std::shared_ptr<KQUserTableViewRowView> make(NSRect frame = {}) {
    return std::make_shared<KQUserTableViewRowView>(frame);
  }
  using NSTableRowView::NSTableRowView;
};
