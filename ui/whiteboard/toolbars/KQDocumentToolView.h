#pragma once
// The shared document's tool view (toolbar type 1): stop, switch, mark, previous, the
// page list (highest page first), next, zoom and fixed, 420 x 40 (330 without the stop
// button). Its rights: the mark button needs the marking right, the page controls the
// page-turning right, the stop button the close-others right or the data sharer's place.
// The mark button mirrors the one mark-tool window, the pin the meeting window's fixed
// state. Every action goes to the delegate, and only when it answers the method.
// Main thread only.
#include <memory>

#include "platform/appkit/NSPopUpButton.h"
#include "ui/dataarea/base/KQBaseToolView.h"

class KQDocumentToolView final : public KQBaseToolView {
 public:
  static constexpr double kWidth = 420;
  static constexpr NSSize kPageButtonSize{13, 16}, kPageListSize{50, 24}, kScaleSize{66, 24};

  // The data-area toolbar's maker for its type 1.
  static void registerWithToolBar();

  void setupUI() override;
  void updateUI() override;
  void setCurrentPage(int32_t page) override;
  void setTotalPage(int32_t count) override;
  void setScaleTitle(const std::string& title) override;
  void updatePageBtnEnable();
  void changeMarkBtnState();

  void markBtnAction();
  void previousBtnAction();
  void nextBtnAction();
  void windowScaleBtnAction();
  void didChangePageItem(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<KQXImageButton> markBtn, previousBtn, nextBtn, windowScaleBtn;
  std::shared_ptr<NSPopUpButton> pagePopBtn;

 private:
  bool PageRight() const;
  void EnablePageButton(const std::shared_ptr<KQXImageButton>& button, bool enabled);
};
