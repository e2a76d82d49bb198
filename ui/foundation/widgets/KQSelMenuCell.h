#pragma once
// A check-mark row of the pop-up menu: a click clears the mark of every check-mark row
// in the process ("kSelectMenuCancel"), marks this one and runs its handler.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "ui/foundation/widgets/KQMenuCell.h"

class KQSelMenuCell final : public KQMenuRow {
 public:
  static constexpr const char* kSelectMenuCancel = "kSelectMenuCancel";
  static std::shared_ptr<KQSelMenuCell> make(const std::string& title, NSImageRef selImage);
  KQSelMenuCell() = default;
  ~KQSelMenuCell() override;

  bool isSelect() const { return m_select; }
  void setSelect(bool select);
  void cancelSelect() { setSelect(false); }
  using SelectHandle = std::function<void(const std::shared_ptr<KQSelMenuCell>& row)>;
  void setSelectHandle(SelectHandle handle) { m_selectHandle = std::move(handle); }
  const std::shared_ptr<NSImageView>& selImageView() const { return m_selImageView; }
  void setCellTitle(const std::string& title) override;

  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;

 private:
  bool m_select = false;
  SelectHandle m_selectHandle;
  std::shared_ptr<NSImageView> m_selImageView;
};
