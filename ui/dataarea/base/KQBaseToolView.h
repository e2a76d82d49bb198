#pragma once
// The base of the data-area tool views: the dark 40-point panel of buttons a toolbar
// shows, with the stop, switch and fixed buttons every member has, the shared fixed
// state of the meeting window, the stop button's rule by rights and the arrow cursor.
// Subclasses build their buttons in setupUI and apply rights in updateUI. Every
// observer the view registers is taken back by takeBackObservers (the toolbar calls it
// when the view leaves) and at its end, so a replaced view hears no later notice.
// Make members through init<T>(); main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSView.h"
#include "ui/dataarea/base/KQDataAreaToolBarDelegate.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQBaseToolView : public NSView {
 public:
  static constexpr double kHeight = 40;
  // What the stop button adds to the panel when it shows.
  static constexpr double kStopBandWidth = 90;
  // Sizes of the shared elements, and the stop button's left edge at creation.
  static constexpr NSSize kStopSize{80, 24}, kSmallSize{20, 20}, kLineSize{1, 20};
  static constexpr double kStopLeft = 8;

  template <class View>
  static std::shared_ptr<View> init() {
    auto view = std::make_shared<View>();
    view->setupUI();
    return view;
  }
  ~KQBaseToolView() override;

  std::shared_ptr<KQDataAreaToolBarDelegate> delegate() const { return m_delegate.lock(); }
  // Stores, then tells the new delegate the fixed state.
  virtual void setDelegate(const std::shared_ptr<KQDataAreaToolBarDelegate>& delegate);
  int32_t colorID() const { return m_colorID; }
  virtual void setColorID(int32_t colorID) { m_colorID = colorID; }
  const std::string& scaleTitle() const { return m_scaleTitle; }
  virtual void setScaleTitle(const std::string& title) { m_scaleTitle = title; }
  int32_t currentPage() const { return m_currentPage; }
  virtual void setCurrentPage(int32_t page) { m_currentPage = page; }
  int32_t totalPage() const { return m_totalPage; }
  virtual void setTotalPage(int32_t page) { m_totalPage = page; }
  int64_t wbCount() const { return m_wbCount; }
  // Stores, then shows the count on the switch button.
  virtual void setWbCount(int64_t count);

  // Applies the local user's rights to the buttons.
  virtual void updateUI() {}
  // Hides the stop button (the panel 90 narrower) or shows it again (90 wider).
  void setStopShareBtnHidden(bool hidden);
  static std::shared_ptr<NSView> makeLineView();
  void changeFixedBtnState();
  void takeBackObservers();

  void stopShareBtnAction();
  void switchBtnAction();
  void fixedBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;
  void cursorUpdate(const NSEvent& event) override;
  void updateTrackingAreas() override;

  std::shared_ptr<KQXImageButton> fixedBtn, switchBtn, stopShareBtn;
  const std::shared_ptr<NSLayoutConstraint>& widthConstraint() const { return m_width; }

  virtual void setupUI() = 0;

 protected:
  KQBaseToolView() : NSView(NSMakeRect(0, 0, 0, kHeight)) {}

  // The look every member shares, its frame and width constraint.
  void ApplyLook(double width);
  // Sets the panel's width constraint and frame width, keeping origin and height.
  void SetPanelWidth(double width);
  std::shared_ptr<KQXImageButton> MakeStopButton(const std::string& titleKey);
  std::shared_ptr<KQXImageButton> MakeSwitchButton();
  std::shared_ptr<KQXImageButton> MakeFixedButton();
  // The mark button of the whiteboard tools, selected while the mark tool shows.
  std::shared_ptr<KQXImageButton> MakeMarkButton();
  std::shared_ptr<KQXImageButton> MakeScaleButton();
  // Makes and places the stop and switch buttons and the line after them; answers the line.
  std::shared_ptr<NSView> PlaceStopAndSwitch(double gap);
  static bool MarkToolShown();
  // Adds the element centred vertically, its left edge `gap` right of the previous
  // element's right edge (of the panel's left edge without one); answers that constraint.
  // Its width constraint goes to *width when asked for.
  std::shared_ptr<NSLayoutConstraint> Place(const std::shared_ptr<NSView>& element, const std::shared_ptr<NSView>& previous,
                                            double gap, NSSize size, std::shared_ptr<NSLayoutConstraint>* width = nullptr);
  // Observers of the notification and of the rights of the whiteboard tools, kept to be taken back.
  void Observe(const std::string& name, void (KQBaseToolView::*handler)());
  void ObserveToolRights();
  // The local user is the data sharer (bDataSharer 2).
  static bool LocalUserIsDataSharer();
  static bool WindowFixedSelected();

  std::shared_ptr<NSLayoutConstraint> m_stopLeft, m_stopWidth;

 private:
  std::weak_ptr<KQDataAreaToolBarDelegate> m_delegate;
  int32_t m_colorID = 0;
  std::string m_scaleTitle;
  int32_t m_currentPage = 0, m_totalPage = 0;
  int64_t m_wbCount = 0;
  std::shared_ptr<NSLayoutConstraint> m_width;
  std::vector<Id> m_observers;
};
