#pragma once
// The one application-wide loading overlay: it covers a view (a window's content while
// a web request runs), shows a centred box with the "common_loading" picture and a
// title key, and swallows the mouse meanwhile. Showing it in a second view moves it
// there; one remove ends every request. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "ui/foundation/widgets/BLButton.h"

class BLLoadingView final : public NSView {
 public:
  static std::shared_ptr<BLLoadingView> shared();
  // The key window's content view with the title "loading".
  static void showLoading();
  // nil view: the key window's content view (nothing when there is none); nil title:
  // "loading".
  static void showLoadingInView(const std::shared_ptr<NSView>& view, const std::shared_ptr<NSString>& title);
  // YES hides the overlay; NO shows it again only while a request is up.
  static void isHidden(bool hidden);
  using NSView::isHidden;
  static void remove();

  void setUp();
  std::shared_ptr<BLButton> loadingView();
  bool isLoading() const { return m_isLoading; }
  void setIsLoading(bool loading) { m_isLoading = loading; }

  // The covered controls get nothing.
  void mouseDown(const NSEvent&) override {}
  void mouseUp(const NSEvent&) override {}
  void mouseEntered(const NSEvent&) override {}
  void mouseExited(const NSEvent&) override {}
  void rightMouseDown(const NSEvent&) override {}
  void mouseDragged(const NSEvent&) override {}

 private:
  std::shared_ptr<BLButton> m_loadingView;
  bool m_isLoading = false;
};
