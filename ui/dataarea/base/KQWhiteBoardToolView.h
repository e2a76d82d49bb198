#pragma once
// The whiteboard tab's tool view (toolbar type 0, and the view every toolbar starts
// with): stop, switch, mark, background colour, zoom and fixed, 343 wide. The mark
// button mirrors the one mark-tool window and needs the marking right; the colour
// button shows only to the data sharer (the panel 40 narrower without it).
// Main thread only.
#include <memory>

#include "ui/dataarea/base/KQBaseToolView.h"

class KQWhiteBoardToolView final : public KQBaseToolView {
 public:
  static constexpr double kWidth = 343;
  static constexpr double kColorBandWidth = 40;

  void setupUI() override;
  void updateUI() override;
  // 0 to 5 choose the colour button's pictures; any other index is only stored.
  void setColorID(int32_t colorID) override;
  void setScaleTitle(const std::string& title) override;
  void setColorBtnHidden(bool hidden);
  void changeMarkBtnState();

  void markBtnAction();
  void colorMenuBtnAction();
  void windowScaleBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<KQXImageButton> windowScaleBtn, backColorBtn, markBtn;

 private:
  // The button's horizontal centre in the superview's (the toolbar's) coordinates; 0
  // without a superview.
  double CentreInToolbar(const std::shared_ptr<KQXImageButton>& button) const;

  std::shared_ptr<NSLayoutConstraint> m_colorLeft, m_colorWidth;
};
