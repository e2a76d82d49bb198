#pragma once
// The overlay of a file tile: a play and a share button in the middle that show while
// the mouse is over the tile (type 0), or the play button alone, centred (type 1).
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/NSView.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class FunctionView : public NSView {
 public:
  static constexpr double kTrackingWidth = 160, kTrackingHeight = 90;
  static std::shared_ptr<FunctionView> make();
  using NSView::NSView;

  int64_t type() const { return m_type; }
  // Nothing when the type does not change.
  void setType(int64_t type);
  void setPlayCallback(std::function<void()> callback) { m_playCallback = std::move(callback); }
  void setShareCallback(std::function<void()> callback) { m_shareCallback = std::move(callback); }
  const std::shared_ptr<KQXImageButton>& playBtn() const { return m_playBtn; }
  const std::shared_ptr<KQXImageButton>& shareBtn() const { return m_shareBtn; }

  void playBtnAction();
  void shareBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

 private:
  void setupUI();
  void PlaceButtons();
  int64_t m_type = 0;
  std::shared_ptr<KQXImageButton> m_playBtn, m_shareBtn;
  std::function<void()> m_playCallback, m_shareCallback;
};
