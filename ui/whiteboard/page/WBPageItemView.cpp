/*
 * Keeps a whiteboard page as an ordered list of objects, draws them with cairo, and turns mouse
 * and text input into new, moved or erased objects. A press appends an object to the list,
 * dragging extends its points, and the release normalises them and hands the object to the owner's
 * block; a text box is reported only when its editing ends. Updates from outside are queued on the
 * main queue and merged with the unfinished local stroke and text, which stay last in the list.
 * Two cached pictures spare full redraws: one holds everything below the current stroke, the other
 * grows as objects are appended.
 */
#include "ui/whiteboard/page/WBPageItemView.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "platform/paths.h"
#include "ui/app/GlobalMethods.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"

namespace {

// Held while a rights change shows or hides an indicator; shared by every page view.
std::mutex g_indicatorLock;

constexpr const char* kUserRightChangeNotification = "userRightChangeNotification";

// Codes 1 to 8 create an object by dragging. The mouse handlers treat 14 (erase along a trail) and
// 15 (select and move) apart, and 10 (picture) is created from a file path instead.
bool IsDrawingTool(int64_t code) { return code >= 1 && code <= 8; }

// Null for an object that holds no point list, so callers looping over the page must test the
// result. The pointer leads into the object itself: writing through it changes what is drawn and
// reported.
std::vector<NSPoint>* PointsOf(const std::shared_ptr<WBGraphicsObj>& obj) {
  auto* points = dynamic_cast<WBPointGraphics*>(obj.get());
  return points ? &points->m_point : nullptr;
}

double Distance(NSPoint a, NSPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Construction takes two steps because setUp calls shared_from_this, which works only once a
// shared_ptr owns the view. A view built without this function has no indicator, observer or
// tracking area.
std::shared_ptr<WBPageItemView> WBPageItemView::initWithFrameAndWBInfo(NSRect frame, uint32_t wbId) {
  auto view = std::make_shared<WBPageItemView>(frame, wbId);
  view->setUp(frame);
  return view;
}

WBPageItemView::WBPageItemView(NSRect frame, uint32_t wbId) : NSView(frame), int_WBID(wbId) {}

WBPageItemView::~WBPageItemView() {
  dropSettled();
  dropPicture();
  NSNotificationCenter::defaultCenter().removeObserver(this);
  UiLogLine("WBPageItemView delloc");
}

void WBPageItemView::setUp(NSRect frame) {
  // A corner radius of 6 on a 12 by 12 view makes a round dot. It stays hidden until setIndicator
  // places it.
  imgIndicator = NSView::make(NSMakeRect(-100, -100, 12, 12));
  imgIndicator->setWantsLayer(true);
  imgIndicator->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 0.5);
  imgIndicator->layer().cornerRadius = 6;
  imgIndicator->setHidden(true);
  addSubview(imgIndicator);
  auto self = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      self, [](NSObject& observer, const NSNotification& note) { static_cast<WBPageItemView&>(observer).shouldHideIndicator(note); },
      kUserRightChangeNotification, nullptr);
  addTrackingArea(std::make_shared<NSTrackingArea>(
      frame, NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingCursorUpdate | NSTrackingActiveInKeyWindow,
      self, nullptr));
}

// ---- Cross-thread setters: the whole update runs on the main queue, in call order.

bool WBPageItemView::setPageData(ObjectList objects) {
  // The queued work holds the view weakly, so an update that runs after the view is gone does
  // nothing. The returned true only says that the work was queued.
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  dispatchMainAsync([weak, objects = std::move(objects)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    self->pageObjs = std::move(objects);
    self->keepLocalObjects();
    // The settled picture is recognised by object count and top object alone. If five objects
    // under a stroke are replaced by five others, both still match, so the picture has to be
    // dropped explicitly or the old objects would stay on screen.
    self->dropSettled();
    self->redraw();
  });
  return true;
}

bool WBPageItemView::appendPageData(ObjectList objects) {
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  dispatchMainAsync([weak, objects = std::move(objects)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    // The local user's stroke and text stay on top: the page is drawn anew.
    if (self->m_drawing || self->m_editing) {
      // The local objects are taken out first because keepLocalObjects appends them again;
      // otherwise they would be in the list twice. With A, B and stroke S on the page, appending C
      // gives A, B, C, S.
      std::erase_if(self->pageObjs, [&](const auto& obj) { return obj == self->m_drawing || obj == self->m_editing; });
      self->pageObjs.insert(self->pageObjs.end(), objects.begin(), objects.end());
      self->keepLocalObjects();
      self->dropSettled();
      self->redraw();
      return;
    }
    // The first append of a run starts from a new picture. Later appends keep it, so drawAppended
    // paints just the objects added since the last draw.
    if (!self->m_appended) self->dropPicture();
    self->pageObjs.insert(self->pageObjs.end(), objects.begin(), objects.end());
    self->m_appended = true;
    self->setNeedsDisplay(true);
  });
  return true;
}

bool WBPageItemView::setBKColor(NSColorRef color) {
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  dispatchMainAsync([weak, color = std::move(color)] {
    auto self = weak.lock();
    if (!self || !color) return;
    self->pageColor = color;
    self->redraw();
  });
  return true;
}

bool WBPageItemView::setIndicator(NSPoint point) {
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  dispatchMainAsync([weak, point] {
    auto self = weak.lock();
    if (!self) return;
    self->pIndicator = point;
    self->imgIndicator->setHidden(false);
    // Half the dot's size is taken off to centre it on the point: (100, 50) gives a frame at (94,
    // 44).
    self->imgIndicator->setFrame(NSMakeRect(point.x - 6, point.y - 6, 12, 12));
  });
  return true;
}

bool WBPageItemView::setPageScale(double s) {
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  dispatchMainAsync([weak, s] {
    auto self = weak.lock();
    if (!self) return;
    // NaN, infinity, zero and negative factors are refused before the clamp: NaN would pass
    // through it, and resetScaling later divides by the stored factor.
    if (!std::isfinite(s) || s <= 0) {
      UiLogLine("WBPageItemView: zoom %g ignored", s);
      return;
    }
    const double factor = std::clamp(s, kMinScale, kMaxScale);
    self->scale = factor;
    // Unit square scaling multiplies with what is already set, so the old factor is undone first.
    // Going from 2 to 3 applies 0.5 and then 3; without the reset the page would end up at 6.
    self->resetScaling();
    self->scaleUnitSquareToSize({factor, factor});
    self->lastScale = factor;
    self->redraw();
  });
  return true;
}

void WBPageItemView::keepLocalObjects() {
  // A stroke or text box belongs to the page on which it was begun. Once int_Page differs from the
  // page stored at the press, both are given up and do not move to the new page.
  if (int_Page != m_localPage) {
    m_drawing.reset();
    if (m_editing) {
      // The object is let go before the field is removed, so an end of editing brought on by the
      // removal finds nothing to report.
      m_editing.reset();
      removeTextField();
      textFiled.reset();
    }
  }
  // The stroke goes in last because drawSettled takes the last object as the one still changing.
  // Callers must make sure that neither object is in the list already.
  if (m_editing) pageObjs.push_back(m_editing);
  if (m_drawing) pageObjs.push_back(m_drawing);
  m_stroking = m_drawing != nullptr;
}

void WBPageItemView::resetScaling() {
  // lastScale must be the factor now in force, since its inverse is what cancels it. Setting it to
  // 1 afterwards makes a second call harmless.
  scaleUnitSquareToSize({1 / lastScale, 1 / lastScale});
  lastScale = 1;
}

// ---- Drawing.

void WBPageItemView::viewWillDraw() { markTool(); }

void WBPageItemView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  viewWillDraw();
  const NSRect r = rectForDrawing(dirtyRect);
  cairo_save(cr);
  cairo_set_source_rgba(cr, pageColor->red, pageColor->green, pageColor->blue, pageColor->alpha);
  cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_save(cr);
  // The objects draw in page points, y down: the drawing space is the bounds'.
  cairo_translate(cr, -bounds().origin.x, -bounds().origin.y);
  // The order matters: during a stroke the settled picture is tried first, and drawAppended then
  // refuses and frees its own. When neither can serve, for example because the page has too many
  // pixels, the objects are drawn one by one in list order, later ones on top.
  if (!drawSettled(cr) && !drawAppended(cr)) {
    CGCairoContext context(cr);
    for (const auto& obj : pageObjs) obj->onDraw(&context);
  }
  cairo_restore(cr);
  if (savingWB) {
    // Cleared before the export is queued, so that further draws do not queue it again.
    savingWB = false;
    // The export draws the view again; it runs after this draw has finished.
    std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
    dispatchMainAsync([weak] {
      if (auto self = weak.lock()) self->saveWhiteBoard();
    });
  }
}

void WBPageItemView::dropSettled() {
  if (m_settled) cairo_surface_destroy(m_settled);
  m_settled = nullptr;
  // This raw pointer is only compared, never followed, so it does not keep the object alive.
  m_settledLast = nullptr;
}

void WBPageItemView::dropPicture() {
  if (m_picture) cairo_surface_destroy(m_picture);
  m_picture = nullptr;
  m_pictureCount = 0;
}

// Draws the page from a picture that grows with the list, or returns false to ask for a full draw.
// With 100 objects already in the picture and 3 appended, only those at index 100 to 102 are
// painted before the picture is copied to the screen.
bool WBPageItemView::drawAppended(cairo_t* cr) {
  if (!m_appended || m_stroking) {
    dropPicture();
    return false;
  }
  double sx = 1, sy = 1;
  // Gives the device pixels per page point, so the picture matches the screen's resolution. A page
  // of 800 by 600 points at 1.5 pixels per point needs 1200 by 900 pixels. The sign is dropped
  // because a flipped axis yields a negative distance.
  cairo_user_to_device_distance(cr, &sx, &sy);
  sx = std::abs(sx);
  sy = std::abs(sy);
  const NSRect b = bounds();
  const double w = std::ceil(b.size.width * sx), h = std::ceil(b.size.height * sy);
  // Written as a negated test so that NaN sizes are refused as well. The pixel limit bounds the
  // picture's memory and is checked before the sizes are cast to int.
  if (!(w >= 1 && h >= 1) || w * h > kMaxSettledPixels) return false;
  // A count above the list's size means that objects have gone from the page, and painted objects
  // cannot be taken out of the picture, so it is built anew. A change of scale, bounds or colour
  // has the same effect.
  const bool valid = m_picture && m_pictureCount <= pageObjs.size() && m_pictureScaleX == sx && m_pictureScaleY == sy &&
                     m_pictureBounds == b && m_pictureColor == pageColor;
  if (!valid) {
    dropPicture();
    m_picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    // cairo hands back an error surface, not null, when creation fails. It is dropped here and the
    // caller falls back to drawing the objects directly.
    if (cairo_surface_status(m_picture) != CAIRO_STATUS_SUCCESS) {
      dropPicture();
      return false;
    }
    m_pictureScaleX = sx;
    m_pictureScaleY = sy;
    m_pictureBounds = b;
    m_pictureColor = pageColor;
  }
  if (m_pictureCount < pageObjs.size()) {
    cairo_t* picture = cairo_create(m_picture);
    cairo_scale(picture, sx, sy);
    cairo_translate(picture, -b.origin.x, -b.origin.y);
    CGCairoContext context(picture);
    // Starts at the first object not yet in the picture; a new picture has a count of 0 and so
    // receives them all.
    for (size_t i = m_pictureCount; i < pageObjs.size(); ++i) pageObjs[i]->onDraw(&context);
    cairo_destroy(picture);
    cairo_surface_flush(m_picture);
    m_pictureCount = pageObjs.size();
  }
  cairo_save(cr);
  cairo_translate(cr, b.origin.x, b.origin.y);
  // Undoes the page scale so that one picture pixel covers one device pixel. Together with the
  // nearest filter this copies the picture without blurring it.
  cairo_scale(cr, 1 / sx, 1 / sy);
  cairo_set_source_surface(cr, m_picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

// Used while a stroke is under way: everything below the top object comes from a picture and only
// the top object is drawn live. With 200 finished objects, a drag step costs one picture copy and
// one stroke instead of 201 objects. Returns false when there is no stroke or no usable picture.
bool WBPageItemView::drawSettled(cairo_t* cr) {
  if (!m_stroking || pageObjs.empty()) {
    dropSettled();
    return false;
  }
  double sx = 1, sy = 1;
  cairo_user_to_device_distance(cr, &sx, &sy);
  sx = std::abs(sx);
  sy = std::abs(sy);
  const NSRect b = bounds();
  const double w = std::ceil(b.size.width * sx), h = std::ceil(b.size.height * sy);
  if (!(w >= 1 && h >= 1) || w * h > kMaxSettledPixels) return false;
  const size_t settled = pageObjs.size() - 1;
  // The top object's identity is part of the test because a new stroke over the same number of
  // objects needs its own picture. Points added to that stroke leave the picture valid, which is
  // what makes dragging cheap.
  const bool valid = m_settled && m_settledCount == settled && m_settledLast == pageObjs.back().get() &&
                     m_settledScaleX == sx && m_settledScaleY == sy && m_settledColor == pageColor;
  if (!valid) {
    dropSettled();
    m_settled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(m_settled) != CAIRO_STATUS_SUCCESS) {
      dropSettled();
      return false;
    }
    cairo_t* picture = cairo_create(m_settled);
    cairo_scale(picture, sx, sy);
    cairo_translate(picture, -b.origin.x, -b.origin.y);
    CGCairoContext context(picture);
    for (size_t i = 0; i < settled; ++i) pageObjs[i]->onDraw(&context);
    cairo_destroy(picture);
    m_settledCount = settled;
    m_settledLast = pageObjs.back().get();
    m_settledScaleX = sx;
    m_settledScaleY = sy;
    m_settledColor = pageColor;
  }
  // Objects over a transparent picture, then the picture over the page colour, come out
  // as the objects drawn over the colour.
  cairo_save(cr);
  cairo_translate(cr, b.origin.x, b.origin.y);
  cairo_scale(cr, 1 / sx, 1 / sy);
  cairo_set_source_surface(cr, m_settled, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  CGCairoContext context(cr);
  // Left out of the picture because its points change with each drag step.
  pageObjs.back()->onDraw(&context);
  return true;
}

// ---- Mark tool and mouse.

IMarkToolWhiteBoardCtrl* WBPageItemView::markTool() {
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  if (!tool) return nullptr;
  std::weak_ptr<WBPageItemView> weak = std::static_pointer_cast<WBPageItemView>(shared_from_this());
  // The blocks are set again on each draw and mouse event, so the tool's requests reach the page
  // that was last active in this way. They hold the page weakly and do not keep it alive.
  tool->setAddPictureObjectBlock([weak](const std::string& path, const std::string& guid) {
    auto self = weak.lock();
    if (!self) return;
    auto picture = self->pictureGraphicsWithFilePath(path, guid);
    if (self->addObjectBlock) self->addObjectBlock(self->int_WBID, self->int_Page, picture);
  });
  tool->setResetWBGraphicsBlock([weak] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& obj : self->pageObjs) obj->selected = false;
    self->removeTextField();
    self->m_editing.reset();
    self->redraw();
    if (KQWndMainFrameCtrl::bExistInstance())
      if (auto window = KQWndMainFrameCtrl::instance()->window()) window->makeKeyAndOrderFront();
  });
  return tool;
}

NSPoint WBPageItemView::pagePoint(const NSEvent& event) const {
  std::shared_ptr<NSView> content;
  if (KQWndMainFrameCtrl::bExistInstance())
    if (auto window = KQWndMainFrameCtrl::instance()->window()) content = window->contentView();
  // Outside a meeting (the gallery) the event's own window holds the page.
  if (!content || !isDescendantOf(content.get()))
    if (auto window = event.window()) content = window->contentView();
  // Goes from window coordinates to the content view and from there to the page, so scrolling and
  // zoom are taken out and the result is in page points, the unit in which objects are stored.
  const NSPoint inContent = content ? content->convertPointFromView(event.locationInWindow(), nullptr)
                                    : event.locationInWindow();
  return convertPointFromView(inContent, content.get());
}

// Builds the object for a tool code and gives it the tool's present style; null for codes that
// create nothing, such as 9, 14 and 15. Without a tool the object keeps its class's default style.
std::shared_ptr<WBGraphicsObj> WBPageItemView::createGraphic(int64_t code) const {
  std::shared_ptr<WBGraphicsObj> obj;
  switch (code) {
    case 1: obj = std::make_shared<WBBeeLineGraphics>(); break;
    case 2: obj = std::make_shared<WBArrowGraphics>(); break;
    case 3: obj = std::make_shared<WBPencilGraphics>(); break;
    case 4: obj = std::make_shared<WBMaskPencilGraphics>(); break;
    case 5: obj = std::make_shared<WBRectGraphics>(); break;
    case 6: obj = std::make_shared<WBRoundRectGraphics>(); break;
    case 7: obj = std::make_shared<WBEllipseGraphics>(); break;
    case 8: obj = std::make_shared<WBTextGraphics>(); break;
    case 10: obj = std::make_shared<WBPictureGraphics>(); break;
    default: return nullptr;
  }
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  if (tool) {
    // This cast is unchecked, so a class added to the switch must derive from WBLineGraphics.
    // Likewise codes 5 to 7 must build WBPlaneGraphics and code 8 WBTextGraphics for the casts
    // below.
    auto& line = static_cast<WBLineGraphics&>(*obj);
    if (auto color = tool->strokeColor()) line.m_point_color = color;
    // Kept in one byte, so the tool's width has to lie within 0 to 255.
    line.m_point_width = uint8_t(tool->lineWidth());
    line.m_line_style = tool->lineStyle();
    if (code >= 5 && code <= 7) {
      auto& plane = static_cast<WBPlaneGraphics&>(*obj);
      plane.m_fill_mode = tool->fillMode();
      if (auto color = tool->fillColor()) plane.m_brush_color = color;
    }
    if (code == 8) {
      auto& text = static_cast<WBTextGraphics&>(*obj);
      text.m_text_font = tool->font();
      if (auto color = tool->textColor()) text.m_text_color = color;
      text.m_fontSize = text.m_text_font ? text.m_text_font->pointSize() : 0;
    }
  }
  obj->m_obj_type = code;
  return obj;
}

bool WBPageItemView::validObjectType() const {
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  return tool && IsDrawingTool(tool->objectType());
}

void WBPageItemView::mouseDown(const NSEvent& event) {
  IMarkToolWhiteBoardCtrl* tool = markTool();
  if (!tool) return;
  const int64_t code = tool->objectType();
  const NSPoint p = pagePoint(event);
  if (IsDrawingTool(code)) {
    auto obj = createGraphic(code);
    // PointsOf is used untested here, which relies on codes 1 to 8 all building objects with a
    // point list. The press point becomes the first point.
    PointsOf(obj)->push_back(p);
    pageObjs.push_back(obj);
    m_drawing = obj;
    // Remembered so that keepLocalObjects can tell whether the page has changed during the stroke.
    m_localPage = int_Page;
    m_stroking = true;
  } else if (code == 14 || code == 15) {
    eraserArr.push_back(p);
  }
}

void WBPageItemView::mouseDragged(const NSEvent& event) {
  IMarkToolWhiteBoardCtrl* tool = markTool();
  if (!tool) return;
  const int64_t code = tool->objectType();
  const NSPoint p = pagePoint(event);
  if (IsDrawingTool(code)) {
    // The stroke may have been given up by a page change in mid-drag; the rest of the drag is then
    // ignored.
    if (!m_drawing) return;
    if (auto* points = PointsOf(m_drawing)) points->push_back(p);
    redraw();
  } else if (code == 14) {
    // Only gathers the trail; nothing is erased until the button is released.
    eraserArr.push_back(p);
  } else if (code == 15) {
    eraserArr.push_back(p);
    moveSelected();
    redraw();
  }
}

void WBPageItemView::mouseUp(const NSEvent& event) {
  // Stroke state is ended before the tool is looked up, so it is cleared even when there is no
  // tool. Emptying m_drawing also stops later page updates from adding the finished stroke again.
  m_stroking = false;
  dropSettled();
  const std::shared_ptr<WBGraphicsObj> last = std::exchange(m_drawing, nullptr);
  IMarkToolWhiteBoardCtrl* tool = markTool();
  if (!tool) return;
  const int64_t code = tool->objectType();
  if (code == 14) return eraseAlong();
  if (code == 15) {
    // The last trail point is where the most recent move took the selected objects, so the hit
    // test agrees with their present position.
    const NSPoint release = eraserArr.empty() ? pagePoint(event) : eraserArr.back();
    return selectAt(release);
  }
  if (!IsDrawingTool(code) || !last) return;
  std::vector<NSPoint>* points = PointsOf(last);
  if (!points || points->empty()) return;
  // Each kind is brought to its final form before it is reported. A line or arrow dragged through
  // (10, 10), (30, 20) and (50, 60) keeps just the first and last point; pencil strokes keep every
  // point; shapes become the eight outline points of their box. Text waits for its editing to end.
  if (code == 1 || code == 2) {
    *points = {points->front(), points->back()};
    report(last);
  } else if (code == 3 || code == 4) {
    report(last);
  } else if (code >= 5 && code <= 7) {
    *points = pointsArrWithRect(rectWithPointsArr2(*points));
    report(last);
  } else if (code == 8) {
    beginText(last);
  }
}

void WBPageItemView::report(const std::shared_ptr<WBGraphicsObj>& obj) {
  if (addObjectBlock && obj) addObjectBlock(int_WBID, int_Page, obj);
}

void WBPageItemView::cursorUpdate(const NSEvent&) {
  IMarkToolWhiteBoardCtrl* tool = markTool();
  if (!tool) return;
  const int64_t code = tool->objectType();
  if (IsDrawingTool(code)) NSCursor::crosshairCursor().set();
  else if (code == 9) NSCursor::openHandCursor().set();
  else if (code == 14) NSCursor::disappearingItemCursor().set();
  else if (code == 15) NSCursor::resizeUpDownCursor().set();
}

// ---- Eraser, select and move.

void WBPageItemView::eraseAlong() {
  // Hit objects are gathered and removed after the loop, because erasing from pageObjs while
  // iterating over it would invalidate the iteration.
  std::vector<std::shared_ptr<WBGraphicsObj>> abandoned;
  if (!eraserArr.empty()) {
    const NSRect trailBox = WBGraphicsObj::rectWithPointsArr1(eraserArr);
    for (const auto& obj : pageObjs) {
      // Deletion is reported by id, so an object whose id is still 0 cannot be named to the owner
      // and is passed over.
      if (obj->m_id == 0) continue;
      const std::vector<NSPoint>* points = PointsOf(obj);
      if (!points) continue;
      bool hit = false;
      if (obj->m_obj_type >= 1 && obj->m_obj_type <= 4) {
        if (points->size() < 2) continue;
        // A stroke whose box is out of reach of the trail's box cannot be hit.
        const NSRect box = WBGraphicsObj::rectWithPointsArr1(*points);
        if (box.origin.x - kEraserReach > trailBox.maxX() || trailBox.origin.x - kEraserReach > box.maxX() ||
            box.origin.y - kEraserReach > trailBox.maxY() || trailBox.origin.y - kEraserReach > box.maxY())
          continue;
        // Strokes are hit only near their drawn segments, so erasing inside a large curve leaves
        // it alone. The loop ends with the first segment that any trail point reaches.
        for (size_t i = 0; i + 1 < points->size() && !hit; ++i)
          for (const NSPoint& t : eraserArr)
            if (pointIsInLine(t, (*points)[i], (*points)[i + 1])) {
              hit = true;
              break;
            }
      } else {
        // Shapes, text and pictures are hit anywhere in their box. The left and top edges count
        // and the right and bottom do not: for a box from x 10 to 50, x = 10 hits and x = 50
        // misses.
        const NSRect box = rectWithPointsArr(*points);
        hit = std::any_of(eraserArr.begin(), eraserArr.end(), [&](NSPoint t) {
          return t.x >= box.origin.x && t.x < box.maxX() && t.y >= box.origin.y && t.y < box.maxY();
        });
      }
      if (!hit) continue;
      if (delObjectBlock) delObjectBlock(int_WBID, int_Page, obj->m_id);
      abandoned.push_back(obj);
    }
  }
  std::erase_if(pageObjs, [&](const auto& obj) { return std::find(abandoned.begin(), abandoned.end(), obj) != abandoned.end(); });
  // Erasing and moving share this trail, so each gesture must leave it empty for the next.
  eraserArr.clear();
  redraw();
}

void WBPageItemView::moveSelected() {
  if (eraserArr.size() < 2) return;
  // Only the newest step is applied, since earlier ones have already moved the points: from (10,
  // 10) to (14, 7) shifts them by 4 and -3. This must therefore run exactly once for each point
  // added to the trail.
  const NSPoint last = eraserArr.back(), before = eraserArr[eraserArr.size() - 2];
  const double dx = last.x - before.x, dy = last.y - before.y;
  for (const auto& obj : pageObjs) {
    if (obj->m_id == 0 || !obj->selected) continue;
    if (auto* points = PointsOf(obj))
      for (NSPoint& p : *points) p = {p.x + dx, p.y + dy};
  }
}

void WBPageItemView::selectAt(NSPoint r) {
  auto contains = [](NSRect box, NSPoint p) {
    return p.x >= box.origin.x && p.x < box.maxX() && p.y >= box.origin.y && p.y < box.maxY();
  };
  // The first pass reports selected objects as modified, which is how a finished move reaches the
  // owner. If the release lies within one of them, the selection is kept and the pass stops there.
  bool keep = false;
  for (const auto& obj : pageObjs) {
    if (obj->m_id == 0) continue;
    const std::vector<NSPoint>* points = PointsOf(obj);
    const NSRect box = points ? rectWithPointsArr(*points) : NSRect{};
    if (!obj->selected) continue;
    if (modifyObjectBlock) modifyObjectBlock(int_WBID, int_Page, obj);
    if (contains(box, r)) {
      keep = true;
      break;
    }
  }
  // A release outside the selection clears it and selects at most one object: the first in list
  // order whose box holds the point.
  if (!keep) {
    for (const auto& obj : pageObjs) obj->selected = false;
    for (const auto& obj : pageObjs) {
      if (obj->m_id == 0) continue;
      const std::vector<NSPoint>* points = PointsOf(obj);
      if (points && contains(rectWithPointsArr(*points), r)) {
        obj->selected = true;
        break;
      }
    }
  }
  eraserArr.clear();
  redraw();
}

// ---- Text.

void WBPageItemView::beginText(const std::shared_ptr<WBGraphicsObj>& last) {
  std::vector<NSPoint>& points = *PointsOf(last);
  // A single point means a click without a drag, which gives no box to type in. The new object is
  // discarded and an open field is closed.
  if (points.size() == 1) {
    std::erase(pageObjs, last);
    // Removed while m_editing is still set, so an end of editing caused by the removal can still
    // store and report the text typed before.
    removeTextField();
    m_editing.reset();
    return;
  }
  m_editing = last;
  const NSRect box = rectWithPointsArr2(points);
  // The object takes the same box as the field, and controlTextDidChange keeps the two equal as
  // the text grows.
  points = pointsArrWithRect(box);
  if (!textFiled) {
    textFiled = NSTextField::make();
    textFiled->cell()->setShowsFocusRing(false);
    textFiled->setDelegate(std::static_pointer_cast<WBPageItemView>(shared_from_this()));
  }
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  if (tool && tool->font()) textFiled->setFont(tool->font());
  textFiled->setFrame(box);
  // Moving a field that is being edited would end its editing.
  if (textFiled->superview().get() != this) addSubview(textFiled);
  if (auto w = window(); w && !textFiled->currentEditor()) w->makeFirstResponder(textFiled);
}

void WBPageItemView::removeTextField() {
  // The field object itself is kept, so beginText can use it again.
  if (textFiled) textFiled->removeFromSuperview();
}

// Grows the field to fit its text by laying the text out in a scratch field of the same width. If
// a 100 by 20 field needs 45.2 points of height, it becomes 100 by 50 (46 rounded up, plus 4). It
// never shrinks while typing.
void WBPageItemView::controlTextDidChange(const NSNotification&) {
  if (!textFiled || !m_editing) return;
  const double w = textFiled->frame().size.width;
  auto scratch = NSTextField::make(NSMakeRect(0, 0, w, FLT_MAX));
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  NSFontRef font = tool ? tool->font() : nullptr;
  if (font) scratch->setFont(font);
  double width = w;
  // Makes the layout at least one font size wide, so that a very narrow box still has room for
  // text.
  if (font && font->pointSize() > w) width = font->pointSize();
  scratch->setStringValue(textFiled->stringValue());
  const NSSize text = scratch->wrappedLayout(width - 2 * NSTextField::kHorizontalInset).size();
  const NSSize measured{width, std::ceil(text.height) + 4};
  if (measured.height <= textFiled->frame().size.height) return;
  textFiled->setFrameSize(measured);
  if (auto* points = PointsOf(m_editing)) *points = pointsArrWithRect(textFiled->frame());
}

void WBPageItemView::controlTextDidEndEditing(const NSNotification&) {
  if (!textFiled) return;
  const std::string text = textFiled->stringValue();
  auto* textObj = dynamic_cast<WBTextGraphics*>(m_editing.get());
  // Text without an object to hold it is left alone. Empty text goes on, so that the field is
  // closed and nothing is reported.
  if (!text.empty() && !textObj) return;
  auto field = textFiled;
  // Emptied before the field is removed: should the removal signal the end of editing again, the
  // check above returns and the text is not reported twice.
  const auto edited = std::exchange(m_editing, nullptr);
  if (!text.empty()) {
    textObj->m_text = NSString::from(text);
    redraw();
    report(edited);
  }
  field->removeFromSuperview();
  textFiled.reset();
}

// ---- Pictures and the indicator.

std::shared_ptr<WBPictureGraphics> WBPageItemView::pictureGraphicsWithFilePath(const std::string& path,
                                                                             const std::string& guid) {
  // Adds the picture to this page but does not report it; that is left to the caller, as the
  // tool's picture block does. An image that cannot be loaded has size 0 and leaves the object
  // without points.
  auto picture = std::static_pointer_cast<WBPictureGraphics>(createGraphic(10));
  auto image = NSImage::imageWithContentsOfFile(path);
  double w = image ? image->size().width : 0, h = image ? image->size().height : 0;
  const double W = bounds().size.width, H = bounds().size.height;
  // The longer side is fitted to the page and the other follows in proportion: 1600 by 900 on a
  // page 800 wide becomes 800 by 450. The dependent side is computed first because it needs the
  // old value of the other. Smaller images are not enlarged.
  if (w > h && w > W) {
    h = h * W / w;
    w = W;
  } else if (w < h && h > H) {
    w = w * H / h;
    h = H;
  }
  picture->m_point = pointsArrWithRect(NSMakeRect(0, 0, w, h));
  picture->m_file_name = NSString::from(path);
  picture->m_file_stream_length = uint32_t(GlobalMethods::fileSizeAtPath(path));
  picture->m_file_guid = NSString::from(guid);
  pageObjs.push_back(picture);
  return picture;
}

void WBPageItemView::shouldHideIndicator(const NSNotification& note) {
  // The notification must carry a number: true hides the indicator, false shows it. Anything else
  // is ignored.
  auto value = std::dynamic_pointer_cast<NSNumber>(note.object());
  if (!value) return;
  std::lock_guard<std::mutex> lock(g_indicatorLock);
  imgIndicator->setHidden(value->boolValue());
}

// ---- Geometry.

NSRect WBPageItemView::rectWithPointsArr(const std::vector<NSPoint>& points) {
  return WBGraphicsObj::rectWithPointsArr1(points);
}

NSRect WBPageItemView::rectWithPointsArr2(const std::vector<NSPoint>& points) {
  return WBGraphicsObj::rectWithPointsArr2(points);
}

// Runs round the box from its origin, corners and edge midpoints in turn: a 4 by 2 box at (0, 0)
// gives (0, 0), (2, 0), (4, 0), (4, 1), (4, 2), (2, 2), (0, 2), (0, 1). A box without width or
// height gives an empty list, so users of the result must cope with no points.
std::vector<NSPoint> WBPageItemView::pointsArrWithRect(NSRect r) {
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  if (w == 0 || h == 0) return {};
  return {{x, y}, {x + w / 2, y}, {x + w, y}, {x + w, y + h / 2}, {x + w, y + h}, {x + w / 2, y + h}, {x, y + h}, {x, y + h / 2}};
}

// Measures the distance to the nearest point of the segment, not of the endless line. For a
// segment from (0, 0) to (10, 0) and the point (13, 4), t is 1.3, clamped to 1, and the distance
// to (10, 0) is 5. A segment of no length is never hit.
bool WBPageItemView::pointIsInLine(NSPoint p, NSPoint b, NSPoint e) {
  const double dx = e.x - b.x, dy = e.y - b.y;
  const double length2 = dx * dx + dy * dy;
  if (!(length2 > 0) || !std::isfinite(length2)) return false;
  const double t = std::clamp(((p.x - b.x) * dx + (p.y - b.y) * dy) / length2, 0.0, 1.0);
  return Distance(p, {b.x + t * dx, b.y + t * dy}) <= kEraserReach;
}

// ---- Export.

namespace {

// "yyyy-MM-dd HH:mm:ss " in local time.
std::string LogTimePrefix() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return text;
}

// Through a file beside the target, renamed over it; the error's text on failure.
bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  // Lies in the target's own folder, so the rename stays within one file system and an existing
  // file is not left half written.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      *error = "cannot create " + temporary + ": " + std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the check because buffered bytes may be written only now, and a full disk
    // would show up here.
    out.close();
    if (!out) {
      *error = "cannot write " + temporary;
      std::filesystem::remove(temporary);
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) {
    *error = "cannot rename to " + path + ": " + code.message();
    // Reuses the error code, so the message has to be built before this call.
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

}  // namespace

void AppendSaveWBLog(const std::string& line) {
  const std::string folder = platform::DocumentsDir();
  if (!platform::EnsureDir(folder)) return;
  // The file name is joined directly to the folder, which must therefore end in a separator. Lines
  // are appended, and a log that cannot be opened is silently passed over.
  std::ofstream log(folder + "SaveWB.log", std::ios::app);
  log << LogTimePrefix() << line << "\n";
}

std::shared_ptr<NSBitmapImageRep> WBPageItemView::getImage() {
  // Fractions of a point are cut off, so a page 800.7 wide exports 800 pixels wide.
  const double w = std::trunc(float(bounds().size.width)), h = std::trunc(float(bounds().size.height));
  if (!(w >= 1 && h >= 1) || w > kMaxExportSide || h > kMaxExportSide || w * h > kMaxExportArea) {
    AppendSaveWBLog("save local photo failed! page " + std::to_string(long(w)) + " x " + std::to_string(long(h)) +
                    " is too large");
    return nullptr;
  }
  auto rep = NSBitmapImageRep::make(int(w), int(h));
  if (!rep) return nullptr;
  // The rendering goes through drawRect, which would queue another export if the flag were still
  // set. It is put back afterwards so that a request made meanwhile is not lost.
  const bool saving = savingWB;
  savingWB = false;
  rep->renderViewBounds(*this);
  savingWB = saving;
  return rep;
}

void WBPageItemView::saveWhiteBoard() {
  // Rendered before the panel opens, so the file shows the page as it was at that moment, whatever
  // is drawn while the user picks a path.
  auto image = getImage();
  if (!image) return;
  std::shared_ptr<NSWindow> sheetHost;
  if (KQWndMainFrameCtrl::bExistInstance()) sheetHost = KQWndMainFrameCtrl::instance()->window();
  auto panel = NSSavePanel::savePanel();
  panel->setNameFieldStringValue("WhiteBoard");
  panel->setMessage("Choose the path to save the document");
  panel->setAllowsOtherFileTypes(true);
  panel->setAllowedFileTypes({"png"});
  panel->setExtensionHidden(false);
  panel->setCanCreateDirectories(true);
  // The handler holds the panel and the image until the user answers; cancelling writes nothing.
  // Encoding and writing failures go to the log and are not shown to the user.
  panel->beginSheetModalForWindow(sheetHost, [panel, image](long response) {
    if (response != NSSavePanel::kOK) return;
    const std::string path = panel->URL();
    const std::vector<uint8_t> png = image->representationPNG();
    if (png.empty()) {
      AppendSaveWBLog("save local photo failed! data == nil");
      return;
    }
    std::string error;
    if (!WriteAtomically(path, png, &error)) AppendSaveWBLog("save local photo failed! " + error);
  });
}
