#pragma once
// One button of the button-array strip. The strip hands it its id when it is added; the
// owner keys it with user data, a data type and a user id. Subclasses draw the selected
// and unselected looks through the two state hooks. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "ui/dataarea/base/KQWidghtButtonArrayDelegates.h"

class KQWidgetButtonArrayItem : public NSView {
 public:
  static std::shared_ptr<KQWidgetButtonArrayItem> make(NSRect frame = {});
  explicit KQWidgetButtonArrayItem(NSRect frame = {}) : NSView(frame) {}

  int64_t itemID() const { return m_itemID; }
  void setItemID(int64_t id) { m_itemID = id; }
  int64_t userData() const { return m_userData; }
  void setUserData(int64_t data) { m_userData = data; }
  int64_t dataType() const { return m_dataType; }
  void setDataType(int64_t type) { m_dataType = type; }
  int32_t userId() const { return m_userId; }
  void setUserId(int32_t id) { m_userId = id; }
  const std::string& title() const { return m_title; }
  virtual void setTitle(const std::string& title) { m_title = title; }
  bool enable() const { return m_enable; }
  void setEnable(bool enable) { m_enable = enable; }
  std::shared_ptr<KQWidghtButtonArrayItemDelegate> delegate_Item() const { return m_delegate.lock(); }
  void setDelegate_Item(const std::shared_ptr<KQWidghtButtonArrayItemDelegate>& d) { m_delegate = d; }

  // The item lost the selection, or became the selected one.
  virtual void onNormalState() {}
  virtual void onChangedState() {}
  // An operation code of the owner's; nothing acts on it here.
  virtual void customOperate(int64_t /*operation*/) {}
  // The item takes its presses (a click selects it); they never drag the window.
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  int64_t m_itemID = 0;
  int64_t m_userData = 0;
  int64_t m_dataType = 0;
  int32_t m_userId = 0;
  std::string m_title;
  bool m_enable = true;
  std::weak_ptr<KQWidghtButtonArrayItemDelegate> m_delegate;
};
