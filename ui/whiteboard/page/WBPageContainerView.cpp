/*
 * Lays out one whiteboard page inside a scroll view, with margins round it, and turns zoom and
 * scroll requests into frames and offsets. A scale change ends in ResizeCurPageView, which sizes
 * the document view and then places the page view in it from the unscaled size and `float_Scale`.
 * Scroll positions are exchanged as percentages measured from the top, while the views count y
 * from the bottom, so both directions convert. Edits made in the page view go out through the
 * container's blocks, and objects coming in are copied before the page view gets them. The
 * container must be held by a shared_ptr before setUp runs.
 */
#include "ui/whiteboard/page/WBPageContainerView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "ui/foundation/support/UiLog.h"

namespace {

constexpr unsigned kAllSix = NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin | NSViewMinYMargin |
                             NSViewHeightSizable | NSViewMaxYMargin;
constexpr uint32_t kScrollToTopDelayMs = 200;

// Each fit request has two spellings. Exact comparison is enough, since -1 divided by 100.0 gives
// the same double as the literal -0.01.
bool IsFitWidth(double v) { return v == 7 || v == -0.01; }
bool IsFitPage(double v) { return v == 8 || v == -0.02; }

// A side another participant sent that is not finite or is negative holds no page.
double UsableSide(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Truncated to a whole number the 32-bit answer can hold.
int32_t WholePoints(double v) {
  // NaN passes through clamp unchanged, and converting it or an out-of-range double to an integer
  // is undefined, so both are dealt with before the cast.
  if (std::isnan(v)) return 0;
  return int32_t(std::trunc(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

std::string SizeText(NSSize s) { return "{" + std::to_string(s.width) + ", " + std::to_string(s.height) + "}"; }

}  // namespace

std::shared_ptr<WBPageContainerView> WBPageContainerView::initWithFrameAndWBInfo(const std::shared_ptr<NSView>& parent,
                                                                                NSSize size, uint64_t wbId) {
  if (!parent) return nullptr;
  auto container = std::make_shared<WBPageContainerView>(parent->bounds());
  // A separate step after construction, because setUp calls shared_from_this, which works only
  // once a shared_ptr owns the object.
  container->setUp(parent, size, wbId);
  return container;
}

WBPageContainerView::~WBPageContainerView() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void WBPageContainerView::setUp(const std::shared_ptr<NSView>& parent, NSSize given, uint64_t wbId) {
  // The size is cleaned before anything is derived from it: {-5, 300} becomes {0, 300}, and the
  // views get finite frames.
  const NSSize size{UsableSide(given.width), UsableSide(given.height)};
  docSize = size;
  int_WBID = wbId;
  size_PageReal = size_RotateSize = size;
  // Angles a full turn apart share a code, such as -90 and 270. Codes 1 and 2 are the quarter
  // turns, for which resetRotateSize swaps the sides.
  orientionMap = {{0, 0}, {-180, 3}, {180, 3}, {-90, 1}, {270, 1}, {90, 2}, {-270, 2}};
  const NSSize p = parent->bounds().size;
  scrollView_WB = NSScrollView::make(NSMakeRect(0, 0, p.width, p.height));
  addSubview(scrollView_WB);
  scrollView_WB->setDrawsBackground(true);
  scrollView_WB->setWantsLayer(true);
  scrollView_WB->layer().backgroundColor = NSColor::colorWithRGBA(235 / 255.0, 235 / 255.0, 235 / 255.0, 1);
  scrollView_WB->setAutohidesScrollers(false);
  scrollView_WB->setHasVerticalScroller(false);
  scrollView_WB->setHasHorizontalScroller(false);
  scrollView_WB->setAutomaticallyAdjustsContentInsets(false);
  scrollView_WB->setAutoresizingMask(kAllSix);
  view_ScrollViewDocument = NSView::make(
      NSMakeRect(0, 0, size.width + double(int_DocMarginLeft + int_DocMarginRight), size.height + double(int_DocMarginTop + int_DocMarginBottom)));
  view_ScrollViewDocument->setAutoresizingMask(kAllSix);
  scrollView_WB->setDocumentView(view_ScrollViewDocument);
  view_Page = WBPageItemView::initWithFrameAndWBInfo(
      NSMakeRect(double(int_DocMarginLeft), double(int_DocMarginBottom), size.width, size.height), uint32_t(wbId));
  // The container holds the page view, which holds these blocks; a strong pointer in them would
  // close a cycle and neither would be freed. Each block looks up the container's own callback
  // when it runs, so a callback may be set or replaced after setUp.
  std::weak_ptr<WBPageContainerView> weak = std::static_pointer_cast<WBPageContainerView>(shared_from_this());
  view_Page->setAddObjectBlock([weak](uint32_t id, int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    if (auto self = weak.lock(); self && self->addObjectBlock) self->addObjectBlock(id, page, obj);
  });
  view_Page->setModifyObjectBlock([weak](uint32_t id, int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    if (auto self = weak.lock(); self && self->modifyObjectBlock) self->modifyObjectBlock(id, page, obj);
  });
  view_Page->setDelObjectBlock([weak](uint32_t id, int32_t page, uint32_t objId) {
    if (auto self = weak.lock(); self && self->delObjectBlock) self->delObjectBlock(id, page, objId);
  });
  view_Page->setSetScrollBlock([weak](uint32_t id, NSPoint percent) {
    if (auto self = weak.lock(); self && self->setScrollBlock) self->setScrollBlock(id, percent);
  });
  view_ScrollViewDocument->addSubview(view_Page);
  setAutoresizingMask(kAllSix);
  parent->addSubview(std::static_pointer_cast<NSView>(shared_from_this()));
  // Layout comes before the scroll, which reads the document height that layout sets.
  ResizeCurPageView();
  autoScrollToTopLeft();
  // The live-scroll notification is posted for scrolling by the user, not for scrollPoint, so a
  // position applied by applyScrollPosition is not reported back as a new one.
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [](NSObject& observer, const NSNotification&) { static_cast<WBPageContainerView&>(observer).didScrollToPositon(); },
      NSScrollViewDidLiveScrollNotification, scrollView_WB);
}

void WBPageContainerView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  // The smallest document size and the page's centring depend on the visible area, so each new
  // frame needs a new layout.
  ResizeCurPageView();
}

// ---- Layout.

void WBPageContainerView::ResizeCurPageView() {
  // An all-ones page number means no page to lay out; the second test covers a frame set before
  // setUp has made the scroll view.
  if (int_CurPage == ~uint64_t(0) || !scrollView_WB) return;
  const double pw = size_RotateSize.width * float_Scale, ph = size_RotateSize.height * float_Scale;
  const NSSize clip = scrollView_WB->contentView()->bounds().size;
  // The document is never smaller than the visible area, so a small page still has room to be
  // centred in.
  const double dw = std::max(double(int_DocMarginLeft) + pw + double(int_DocMarginRight), clip.width);
  const double dh = std::max(double(int_DocMarginTop) + ph + double(int_DocMarginBottom), clip.height);
  const NSSize doc = autoSetViewOrigin({dw, dh}, scrollView_WB->bounds().size);
  view_ScrollViewDocument->setFrameSize(doc);
  NSScrollViewDocumentDidResize(*view_ScrollViewDocument);
  UiLogLine("doc  rect:%s", SizeText(doc).c_str());
  // Centred across and held to the top edge, which is at the highest y. In a 1000 by 900 document
  // an 800 by 600 page gets x = 100 and y = 300 less the top margin.
  const NSRect page = NSMakeRect((doc.width - pw) * 0.5, doc.height - ph - double(int_DocMarginTop), pw, ph);
  view_Page->setFrame(page);
  UiLogLine("page rect:{%g, %g, %g, %g}", page.origin.x, page.origin.y, page.size.width, page.size.height);
}

NSSize WBPageContainerView::autoSetViewOrigin(NSSize document, NSSize scrollViewSize) {
  scrollView_WB->setContentInsets({0, 0, 0, 0});
  // A scroller appears only on an axis where the document is larger than the scroll view; equal
  // sizes need none.
  scrollView_WB->setHasHorizontalScroller(scrollViewSize.width < document.width);
  scrollView_WB->setHasVerticalScroller(scrollViewSize.height < document.height);
  return {std::max(document.width, scrollViewSize.width), std::max(document.height, scrollViewSize.height)};
}

void WBPageContainerView::autoScrollToTopLeft() {
  // The top is the largest offset: a 1200 high document in a 700 high visible area scrolls to y =
  // 500. Zero or less means the whole height already shows.
  const double d = std::trunc(view_ScrollViewDocument->bounds().size.height - scrollView_WB->contentView()->bounds().size.height);
  if (d <= 0) return;
  view_ScrollViewDocument->scrollPoint({0, d});
}

bool WBPageContainerView::resetLeftTop() {
  autoScrollToTopLeft();
  return true;
}

void WBPageContainerView::resetRotateSize() {
  // A quarter turn exchanges the sides: 800 by 1024 becomes 1024 by 800.
  size_RotateSize = wb_Oriention == 1 || wb_Oriention == 2 ? NSSize{size_PageReal.height, size_PageReal.width} : size_PageReal;
}

// ---- Zoom.

bool WBPageContainerView::setScale(double value) {
  std::weak_ptr<WBPageContainerView> weak = std::static_pointer_cast<WBPageContainerView>(shared_from_this());
  // The work is queued for the main thread, and the weak pointer lets the container go away before
  // it runs.
  dispatchMainAsync([weak, value] {
    if (auto self = weak.lock()) self->applyScale(value);
  });
  // Tells whether there is a page view, not whether the zoom was accepted; that is decided later
  // in applyScale.
  return view_Page != nullptr;
}

void WBPageContainerView::applyScale(double value) {
  double s = value;
  if (IsFitWidth(value) || IsFitPage(value)) {
    // Either side at 0 would make the divisions below meaningless, so the current scale stays.
    if (docSize.width == 0 || docSize.height == 0) return;
    const NSSize clip = scrollView_WB->contentView()->bounds().size;
    // Both fits divide by the unscaled document, so the result does not depend on the current
    // zoom. For an 800 by 1024 document, fit width in a 1002 wide scroll view gives 1000 / 800 =
    // 1.25, and fit page in a 1000 by 512 visible area gives the smaller of 1.25 and 0.5.
    s = IsFitWidth(value) ? (scrollView_WB->bounds().size.width - 2) / docSize.width
                          : std::min(clip.width / docSize.width, clip.height / docSize.height);
  }
  // The core's zoom arrives divided by 100; 0 or a negative one would break the bounds.
  if (!std::isfinite(s) || s <= 0) {
    UiLogLine("WBPageContainerView: zoom %g ignored", value);
    return;
  }
  s = std::clamp(s, WBPageItemView::kMinScale, WBPageItemView::kMaxScale);
  // Compared after clamping, so a request beyond a limit already reached changes nothing, and the
  // reader's scroll position is kept.
  if (s == float_Scale) return;
  float_Scale = s;
  size_PageReal = {docSize.width * s, docSize.height * s};
  ResizeCurPageView();
  view_Page->setPageScale(s);
  std::weak_ptr<WBPageContainerView> weak = std::static_pointer_cast<WBPageContainerView>(shared_from_this());
  // The return to the top left waits 200 ms after the new layout, and is dropped if the container
  // has gone by then.
  platform::ProcessMainLoop().PostDelayed(kScrollToTopDelayMs, [weak] {
    if (auto self = weak.lock()) self->autoScrollToTopLeft();
  });
}

void WBPageContainerView::SetCurZoom(uint64_t, int32_t zoom) {
  // Takes a percentage: 150 gives 1.5 before clamping. Zero or a negative value keeps the present
  // scale, but the layout, scroll and redraw below still happen.
  if (zoom > 0) float_Scale = std::clamp(zoom / 100.0, WBPageItemView::kMinScale, WBPageItemView::kMaxScale);
  ResizeCurPageView();
  autoScrollToTopLeft();
  view_Page->setNeedsDisplay(true);
}

// ---- Scrolling.

void WBPageContainerView::SetScrollPosition(uint64_t, double x, double y) {
  std::weak_ptr<WBPageContainerView> weak = std::static_pointer_cast<WBPageContainerView>(shared_from_this());
  dispatchMainAsync([weak, x, y] {
    if (auto self = weak.lock()) self->applyScrollPosition(x, y);
  });
}

void WBPageContainerView::applyScrollPosition(double x, double y) {
  const NSSize doc = view_ScrollViewDocument->bounds().size, sv = scrollView_WB->bounds().size;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The percentage is of the whole document, not of the scrollable part, so it is capped: at 50
  // percent, a 1500 wide document in a 1000 wide view gives 750, held to 500.
  const double X = std::min(std::trunc(std::abs(doc.width - sv.width)), doc.width * x / 100);
  const double yp = doc.height * y / 100;
  double Y;
  if (yp == 0) {
    Y = doc.height - sv.height;
  } else {
    // Turns a distance from the top into an offset from the bottom. For a 2000 high document in an
    // 800 high view, 25 percent is 500 down, so Y = 1200 - 500 = 700; from 60 percent on, Y stays
    // 0.
    const double m = std::trunc(std::abs(doc.height - sv.height));
    Y = yp < m ? m - yp : 0;
  }
  view_ScrollViewDocument->scrollPoint({X, Y});
}

void WBPageContainerView::didScrollToPositon() {
  const NSSize doc = view_ScrollViewDocument->bounds().size, sv = scrollView_WB->bounds().size;
  // A document of no size has no position to report.
  if (!(doc.width > 0) || !(doc.height > 0)) return;
  const NSPoint origin = scrollView_WB->contentView()->bounds().origin;
  const double x = origin.x * 100 / doc.width;
  // The reverse of applyScrollPosition: with the same 2000 and 800 heights, an origin at y = 700
  // reports |1200 - 700| * 100 / 2000 = 25. The two formulas must change together.
  const double y = std::abs(std::trunc(std::abs(doc.height - sv.height)) - origin.y) * 100 / doc.height;
  if (setScrollBlock) setScrollBlock(uint32_t(int_WBID), {x, y});
}

// ---- Page, contents and the rest, passed on to the page view.

void WBPageContainerView::SetCurPage(uint32_t, int32_t page) { view_Page->setInt_Page(std::max(page, 1)); }

bool WBPageContainerView::reDraw(const ObjectList& objects) {
  if (!view_Page) return false;
  // The page view gets its own copies, so changes to them leave the caller's objects alone. Null
  // entries are dropped and the order, which is the drawing order, is kept.
  ObjectList copies;
  copies.reserve(objects.size());
  for (const auto& obj : objects)
    if (obj) copies.push_back(obj->copy());
  return view_Page->setPageData(std::move(copies));
}

bool WBPageContainerView::appendObjects(const ObjectList& objects) {
  if (!view_Page) return false;
  ObjectList copies;
  copies.reserve(objects.size());
  for (const auto& obj : objects)
    if (obj) copies.push_back(obj->copy());
  return view_Page->appendPageData(std::move(copies));
}

bool WBPageContainerView::setBackgroundColor(NSColorRef color) { return view_Page && view_Page->setBKColor(std::move(color)); }

bool WBPageContainerView::setIndicator(NSPoint point) { return view_Page && view_Page->setIndicator(point); }

std::shared_ptr<WBPictureGraphics> WBPageContainerView::pictureGraphicsWithFilePath(const std::string& path,
                                                                                  const std::string& guid) {
  return view_Page->pictureGraphicsWithFilePath(path, guid);
}

void WBPageContainerView::saveWhiteBoard() {
  // The flag goes first: setNeedsDisplay only asks for a later draw, and that draw must find it
  // set.
  view_Page->setSavingWB(true);
  view_Page->setNeedsDisplay(true);
}

bool WBPageContainerView::RotateWithAngle(int32_t) { return true; }

// The rectangle is not used; the whole page view is marked for redrawing.
void WBPageContainerView::UpdateRect(uint64_t, int32_t, int32_t, int32_t, int32_t, bool) { view_Page->setNeedsDisplay(true); }
void WBPageContainerView::UpdateDocument(uint64_t) { view_Page->setNeedsDisplay(true); }
void WBPageContainerView::OnUpdateViewBkColor(uint64_t, uint32_t) { view_Page->setNeedsDisplay(true); }

bool WBPageContainerView::AddWB(uint64_t, const std::string&, int32_t) {
  // Hidden only until the next layout, when autoSetViewOrigin decides on both scrollers again.
  scrollView_WB->setHasVerticalScroller(false);
  scrollView_WB->setHasHorizontalScroller(false);
  return false;
}

void WBPageContainerView::GetWndSize(uint64_t, int32_t* width, int32_t* height) {
  const NSSize f = scrollView_WB->frame().size;
  // The room left for the page once the margins are taken off, which is negative when the scroll
  // view is narrower than they are. A null pointer skips that side.
  if (width) *width = WholePoints(f.width - double(int_DocMarginLeft + int_DocMarginRight));
  if (height) *height = WholePoints(f.height - double(int_DocMarginTop + int_DocMarginBottom));
}

void WBPageContainerView::GetViewSize(uint64_t, int32_t* width, int32_t* height) {
  // The page as shown, without margins: 800 by 1024 at scale 1.5 answers 1200 by 1536.
  if (width) *width = WholePoints(size_RotateSize.width * float_Scale);
  if (height) *height = WholePoints(size_RotateSize.height * float_Scale);
}
