/*
 * Creates a strip item under shared ownership, with the given frame.
 */
#include "ui/dataarea/base/KQWidgetButtonArrayItem.h"

std::shared_ptr<KQWidgetButtonArrayItem> KQWidgetButtonArrayItem::make(NSRect frame) {
  return std::make_shared<KQWidgetButtonArrayItem>(frame);
}
