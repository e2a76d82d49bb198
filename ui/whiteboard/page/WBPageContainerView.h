#pragma once
// The frame around one whiteboard's page view: a scroll view whose (unflipped) document
// view holds the page at the zoomed size, centred across and at the top. Carries out zoom
// requests (a factor, fit width 7 or -0.01, fit page 8 or -0.02), scrolls to positions
// given in percent and reports the user's own scrolling in percent, passes page changes,
// objects, colour, indicator, pictures and the export on to the page view, and forwards
// the page view's reports to its owner (the whiteboard tab) unchanged. The methods named
// after the core's view callbacks are here for the core's naming; most do nothing.
// Rotation is answered and not shown: the page stays upright.
// Threads: setScale and SetScrollPosition may be called from any thread (they queue their
// work on the main queue); the page view's setters queue their own. The rest: main thread.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSView.h"
#include "ui/whiteboard/page/WBPageItemView.h"

class WBPageContainerView final : public NSView {
 public:
  using ObjectBlock = WBPageItemView::ObjectBlock;
  using DeleteBlock = WBPageItemView::DeleteBlock;
  using ScrollBlock = WBPageItemView::ScrollBlock;
  using ObjectList = WBPageItemView::ObjectList;

  // Nil without a parent view.
  static std::shared_ptr<WBPageContainerView> initWithFrameAndWBInfo(const std::shared_ptr<NSView>& parent,
                                                                    NSSize docSize, uint64_t wbId);
  explicit WBPageContainerView(NSRect frame) : NSView(frame) {}
  ~WBPageContainerView() override;

  bool setScale(double value);
  void SetCurPage(uint32_t wbId, int32_t page);
  // The page view takes copies of the objects.
  bool reDraw(const ObjectList& objects);
  // Copies of the objects go on top of the page view's; NO when there is no page view.
  bool appendObjects(const ObjectList& objects);
  bool setBackgroundColor(NSColorRef color);
  bool setIndicator(NSPoint point);
  std::shared_ptr<WBPictureGraphics> pictureGraphicsWithFilePath(const std::string& path, const std::string& guid);
  void saveWhiteBoard();
  void SetScrollPosition(uint64_t wbId, double x, double y);
  bool RotateWithAngle(int32_t angle);
  void setAddObjectBlock(ObjectBlock block) { addObjectBlock = std::move(block); }
  void setModifyObjectBlock(ObjectBlock block) { modifyObjectBlock = std::move(block); }
  void setDelObjectBlock(DeleteBlock block) { delObjectBlock = std::move(block); }
  void setSetScrollBlock(ScrollBlock block) { setScrollBlock = std::move(block); }

  void setFrame(NSRect frame) override;
  void ResizeCurPageView();
  void autoScrollToTopLeft();
  bool resetLeftTop();
  // The user scrolled: reports the position in percent.
  void didScrollToPositon();

  // The core's view callbacks.
  void SetCurZoom(uint64_t wbId, int32_t zoom);
  void GetWndSize(uint64_t wbId, int32_t* width, int32_t* height);
  void GetViewSize(uint64_t wbId, int32_t* width, int32_t* height);
  void UpdateRect(uint64_t wbId, int32_t left, int32_t top, int32_t right, int32_t bottom, bool eraseBk);
  void UpdateDocument(uint64_t wbId);
  void OnUpdateViewBkColor(uint64_t wbId, uint32_t color);
  bool AddWB(uint64_t wbId, const std::string& name, int32_t docType);
  void* GetWndHandle(uint64_t) { return nullptr; }
  int32_t GetWBIndex(uint64_t) { return 0; }
  int32_t GetWBID(uint64_t) { return 0; }
  int32_t GetWBCount() { return 0; }
  int32_t MessageBox(const std::string&, uint32_t) { return 0; }
  void Enable(uint64_t, bool, bool) {}
  void SetFollowPage(bool) {}
  void UpdateToolBar(uint64_t) {}
  void SetTotalPage(uint64_t, int32_t) {}
  void SetMessage(uint64_t, const std::string&) {}
  void SetProgress(uint64_t, int32_t) {}
  void SetCurTool(uint64_t, int32_t) {}
  void SetViewSize(uint64_t, int32_t, int32_t) {}
  void GetViewOrg(uint64_t, int32_t*, int32_t*) {}
  void NextAnimation(uint64_t) {}
  void ClearWB() {}
  void ActiveWB(uint64_t) {}
  void CloseWB(uint64_t) {}
  void SetScrollRealPosition(uint64_t, int32_t, int32_t, bool) {}
  void GetScrollRealPosition(uint64_t, int32_t*, int32_t*) {}
  void WrongFormat(uint64_t) {}

  ObjectBlock addObjectBlock;
  ObjectBlock modifyObjectBlock;
  DeleteBlock delObjectBlock;
  ScrollBlock setScrollBlock;
  std::shared_ptr<NSScrollView> scrollView_WB;
  std::shared_ptr<NSView> view_ScrollViewDocument;
  std::shared_ptr<WBPageItemView> view_Page;
  uint64_t int_DocMarginLeft = 0, int_DocMarginTop = 0, int_DocMarginRight = 0, int_DocMarginBottom = 0;
  int64_t wb_Oriention = 0;
  uint64_t int_CurPage = 0;  // all ones suspends layout
  double float_Scale = 1;
  uint64_t int_WBID = 0;
  NSSize size_PageReal{};
  NSSize size_RotateSize{};
  NSSize docSize{};
  std::map<int32_t, int64_t> orientionMap;

 private:
  void setUp(const std::shared_ptr<NSView>& parent, NSSize size, uint64_t wbId);
  void applyScale(double value);
  void applyScrollPosition(double x, double y);
  // The document size and scrollers for a document of (dw, dh) in the scroll view.
  NSSize autoSetViewOrigin(NSSize document, NSSize scrollViewSize);
  void resetRotateSize();
  uint64_t m_scrollGeneration = 0;
};
