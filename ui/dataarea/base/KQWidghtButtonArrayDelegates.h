#pragma once
// The two protocols of the button-array strip: what an item tells the strip that holds
// it, and what the strip tells its owner. Both are held weakly; a call through an owner
// that is gone does nothing. Main thread only.
#include <cstdint>
#include <memory>

class KQWidgetButtonArrayItem;

class KQWidghtButtonArrayItemDelegate {
 public:
  virtual ~KQWidghtButtonArrayItemDelegate() = default;
  virtual bool onItemClicked(const std::shared_ptr<KQWidgetButtonArrayItem>& item) = 0;
  virtual bool onItemClosed(const std::shared_ptr<KQWidgetButtonArrayItem>& item) = 0;
};

class KQWidghtButtonArrayBarDelegate {
 public:
  virtual ~KQWidghtButtonArrayBarDelegate() = default;
  // YES lets a click change the selection.
  virtual bool onTabItemWillChanged(const std::shared_ptr<KQWidgetButtonArrayItem>& item) = 0;
  // The new selection's id and the previous one's (0 for none).
  virtual void onTabItemDidChanged(int64_t itemId, int64_t previousItemId) = 0;
  // A close was asked for; the strip ignores the answer and removes nothing itself.
  virtual bool onTabItemWillClosed(const std::shared_ptr<KQWidgetButtonArrayItem>& item) = 0;
  // The owner calls it on itself once it has removed an item; the strip never sends it.
  virtual void onTabItemDidClosed(int64_t itemId) = 0;
};
