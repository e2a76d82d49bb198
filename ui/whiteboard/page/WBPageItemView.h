#pragma once
// One page of a shared whiteboard: draws the page colour and the page's graphics objects
// in list order, shows the presenter's indicator, and turns the local user's mouse and
// keys into graphics objects with the mark tool's current tool and attributes. Finished,
// changed and erased objects leave only through the three report callbacks, on release,
// at the end of text editing or when a picture is inserted; nothing goes out while the
// mouse moves. Also exports the page as PNG.
// Flipped; its bounds are the page at zoom 1 whatever the zoom (the frame is the zoomed
// size, the bounds are scaled by the zoom), so every stored point is a page point.
// Threads: setPageData, setBKColor, setIndicator and setPageScale may be called from any
// thread; each queues its whole update on the main queue, in call order, and answers at
// once. Everything else runs on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/whiteboard/objects/WBGraphics.h"

class NSBitmapImageRep;
class NSEvent;
class NSNotification;

class WBPageItemView final : public NSView, public NSTextFieldDelegate {
 public:
  using ObjectBlock = std::function<void(uint32_t wbId, int32_t page, const std::shared_ptr<WBGraphicsObj>& obj)>;
  using DeleteBlock = std::function<void(uint32_t wbId, int32_t page, uint32_t objId)>;
  using ScrollBlock = std::function<void(uint32_t wbId, NSPoint percent)>;
  using ObjectList = std::vector<std::shared_ptr<WBGraphicsObj>>;

  // Radius within which the eraser hits a stroke's segment.
  static constexpr double kEraserReach = 15;
  // Zoom factors outside these are brought within them.
  static constexpr double kMinScale = 0.02;
  static constexpr double kMaxScale = 16;
  // The largest page the export makes a bitmap of.
  static constexpr double kMaxExportSide = 16384;
  static constexpr double kMaxExportArea = 64.0 * 1024 * 1024;

  static std::shared_ptr<WBPageItemView> initWithFrameAndWBInfo(NSRect frame, uint32_t wbId);
  WBPageItemView(NSRect frame, uint32_t wbId);
  ~WBPageItemView() override;
  WBPageItemView(const WBPageItemView&) = delete;
  WBPageItemView& operator=(const WBPageItemView&) = delete;
  // The largest picture of the page kept under a stroke being drawn, in pixels.
  static constexpr double kMaxSettledPixels = 4096.0 * 4096;

  bool isFlipped() const override { return true; }

  // Any thread (see the top).
  bool setPageData(ObjectList objects);
  // The objects go on top of the page's. Until anything else changes the page, what lies
  // under them is kept as a picture, so each such append draws only the new objects.
  bool appendPageData(ObjectList objects);
  bool setBKColor(NSColorRef color);
  bool setIndicator(NSPoint point);
  bool setPageScale(double scale);

  void setInt_Page(int32_t page) { int_Page = page; }
  void setSavingWB(bool saving) { savingWB = saving; }
  void setAddObjectBlock(ObjectBlock block) { addObjectBlock = std::move(block); }
  void setModifyObjectBlock(ObjectBlock block) { modifyObjectBlock = std::move(block); }
  void setDelObjectBlock(DeleteBlock block) { delObjectBlock = std::move(block); }
  void setSetScrollBlock(ScrollBlock block) { setScrollBlock = std::move(block); }
  // A picture fitted into the page, appended to the page's objects; not reported.
  std::shared_ptr<WBPictureGraphics> pictureGraphicsWithFilePath(const std::string& path, const std::string& guid);

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  // Binds the mark tool before a draw.
  void viewWillDraw();
  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  // Presses draw: they never drag a window movable by its background (the meeting window).
  bool mouseDownCanMoveWindow() const override { return false; }
  void cursorUpdate(const NSEvent& event) override;
  void controlTextDidChange(const NSNotification& note) override;
  void controlTextDidEndEditing(const NSNotification& note) override;
  void shouldHideIndicator(const NSNotification& note);

  // Geometry.
  static NSRect rectWithPointsArr(const std::vector<NSPoint>& points);
  static NSRect rectWithPointsArr2(const std::vector<NSPoint>& points);
  // Eight outline points clockwise from the top-left corner; empty for an empty side.
  static std::vector<NSPoint> pointsArrWithRect(NSRect rect);
  // Within kEraserReach of the segment from b to e; a zero-length segment never is.
  static bool pointIsInLine(NSPoint p, NSPoint b, NSPoint e);

  std::shared_ptr<WBGraphicsObj> createGraphic(int64_t code) const;
  bool validObjectType() const;
  // The page at one pixel per page point: page colour, objects and subviews; nil (and a
  // line in "SaveWB.log") for a page too large to hold.
  std::shared_ptr<NSBitmapImageRep> getImage();
  // Asks for a path and writes the page there as PNG.
  void saveWhiteBoard();
  void resetScaling();

  // State, main thread.
  bool savingWB = false;
  int32_t int_Page = 1;
  uint32_t int_WBID = 0;
  ObjectBlock addObjectBlock;
  ObjectBlock modifyObjectBlock;
  DeleteBlock delObjectBlock;
  ScrollBlock setScrollBlock;
  ObjectList pageObjs;
  NSColorRef pageColor = NSColor::whiteColor();
  double scale = 1;
  double lastScale = 1;
  std::shared_ptr<NSView> imgIndicator;
  std::shared_ptr<NSTextField> textFiled;
  NSPoint pIndicator{};

 private:
  void setUp(NSRect frame);
  // The mark tool, with this view's picture and reset callbacks bound to it.
  class IMarkToolWhiteBoardCtrl* markTool();
  // The event's point in page coordinates, read through the meeting window's content view.
  NSPoint pagePoint(const NSEvent& event) const;
  void report(const std::shared_ptr<WBGraphicsObj>& obj);
  // After the page's list is replaced: the stroke being drawn and the text being typed
  // stay on the page they were begun on, at its end; on another page they are dropped.
  void keepLocalObjects();
  void eraseAlong();
  void selectAt(NSPoint release);
  void moveSelected();
  void beginText(const std::shared_ptr<WBGraphicsObj>& last);
  void removeTextField();
  // Every change but an append: the page's picture is drawn anew.
  void redraw() {
    m_appended = false;
    setNeedsDisplay(true);
  }
  // While a stroke is drawn, the page under it (colour and every earlier object) is kept
  // as a picture at the drawing's resolution, so each drag redraws only the new stroke.
  bool drawSettled(cairo_t* cr);
  void dropSettled();
  // After appends: the page's picture with the objects not yet in it drawn into it; false
  // (nothing drawn) when the page changed otherwise since.
  bool drawAppended(cairo_t* cr);
  void dropPicture();

  std::vector<NSPoint> eraserArr;
  // The local user's objects not yet reported: the stroke between press and release and
  // the text in the field. The page's list can be replaced under them by another's edit.
  std::shared_ptr<WBGraphicsObj> m_drawing;
  std::shared_ptr<WBGraphicsObj> m_editing;
  int32_t m_localPage = 0;
  bool m_stroking = false;
  cairo_surface_t* m_settled = nullptr;
  const WBGraphicsObj* m_settledLast = nullptr;  // the stroke drawn over the picture
  size_t m_settledCount = 0;
  double m_settledScaleX = 0, m_settledScaleY = 0;
  NSColorRef m_settledColor;
  // The page's objects [0, m_pictureCount) drawn over transparency, valid while
  // m_appended holds and the scale and colour are the picture's.
  bool m_appended = false;
  cairo_surface_t* m_picture = nullptr;
  size_t m_pictureCount = 0;
  double m_pictureScaleX = 0, m_pictureScaleY = 0;
  NSRect m_pictureBounds{};
  NSColorRef m_pictureColor;
};

// Appends one line to "SaveWB.log" in the user's Documents folder.
void AppendSaveWBLog(const std::string& line);
