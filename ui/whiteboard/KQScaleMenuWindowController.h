#pragma once
// The board's zoom menu window: a KQScaleMenuView in a rounded window of its nine rows.
// A pick closes the window, reports the zoom id and the row's text key through
// sacleMenuCallback, and marks the row for the next showing. Make it through make().
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/whiteboard/KQMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuView.h"

class KQScaleMenuWindowController final : public KQMenuWindowController {
 public:
  static constexpr NSSize kSize{90, 257};
  static std::shared_ptr<KQScaleMenuWindowController> make();
  KQScaleMenuWindowController() : KQMenuWindowController(kSize, 4) {}

  int32_t selectScaleID() const { return m_selectScaleID; }
  void setSelectScaleID(int32_t scaleID);
  // The key of the menu view's row with the selected id; the last one found when none has it.
  std::string selectScaleTitle();
  void setSelectScaleTitle(const std::string& title) { m_selectScaleTitle = title; }
  // Made on first call.
  std::shared_ptr<KQScaleMenuView> scaleMenuView();

  std::function<void(uint32_t scaleID, const std::string& key)> sacleMenuCallback;

 protected:
  void setupUI() override;

 private:
  int32_t m_selectScaleID = 0;
  std::string m_selectScaleTitle;
  std::shared_ptr<KQScaleMenuView> m_scaleMenuView;
};
