#pragma once
// The board's background-colour menu window: a KQColorMenuView in a 300 x 50 rounded
// window. A pick closes the window, then reports the colour id (0 white ... 5 black)
// through colorMenuCallback. Make it through make(). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/whiteboard/KQColorMenuView.h"
#include "ui/whiteboard/KQMenuWindowController.h"

class KQColorMenuWindowController final : public KQMenuWindowController {
 public:
  static constexpr NSSize kSize{300, 50};
  static std::shared_ptr<KQColorMenuWindowController> make();
  KQColorMenuWindowController() : KQMenuWindowController(kSize, 6) {}

  std::function<void(uint32_t colorID)> colorMenuCallback;
  const std::shared_ptr<KQColorMenuView>& colorMenuView() const { return m_colorMenuView; }

 protected:
  void setupUI() override;

 private:
  std::shared_ptr<KQColorMenuView> m_colorMenuView;
};
