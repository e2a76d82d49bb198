#pragma once
// The transparent strip that floats over the bottom of a shared-content tab and holds
// one tool view, chosen by the toolbar type (0 whiteboard, 1 document, 2 desktop share,
// 3 media share, 4 vote). It keeps every value it is given, so that a tool view
// installed later (one main-queue turn after setToolbarType:) receives them all, and it
// follows the number of tabs through kNotificationWhiteBoardChange. Mouse events stop
// here. The document tool view comes from a maker the whiteboard half registers;
// without one, type 1 is an unknown type. Make it through init(); main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/dataarea/base/KQBaseToolView.h"

class KQDataAreaToolBar final : public NSView {
 public:
  using ToolViewMaker = std::function<std::shared_ptr<KQBaseToolView>()>;
  static constexpr uint64_t kTypeWhiteBoard = 0, kTypeDocument = 1, kTypeDesktopShare = 2, kTypeMediaShare = 3,
                            kTypeVote = 4;

  static std::shared_ptr<KQDataAreaToolBar> init();
  static void setDocumentToolViewMaker(ToolViewMaker maker);
  ~KQDataAreaToolBar() override;

  void setToolbarType(uint64_t type);
  void setDelegate(const std::shared_ptr<KQDataAreaToolBarDelegate>& delegate);
  void setColorID(int32_t colorID);
  void setScaleTitle(const std::string& title);
  void setCurrentPage(int32_t page);
  void setTotalPage(int32_t page);
  void setWbCount(int64_t count) { m_wbCount = count; }
  void changeWhiteBoard(const NSNotification& note);

  const std::shared_ptr<KQBaseToolView>& toolView() const { return m_toolView; }
  int64_t wbCount() const { return m_wbCount; }
  uint64_t toolbarType() const { return m_toolbarType; }
  std::shared_ptr<KQDataAreaToolBarDelegate> delegate() const { return m_delegate.lock(); }
  int32_t colorID() const { return m_colorID; }
  const std::string& scaleTitle() const { return m_scaleTitle; }
  int32_t currentPage() const { return m_currentPage; }
  int32_t totalPage() const { return m_totalPage; }

  void updateTrackingAreas() override;
  void mouseDown(const NSEvent&) override {}
  void mouseUp(const NSEvent&) override {}
  void mouseMoved(const NSEvent&) override {}
  void mouseDragged(const NSEvent&) override {}
  void mouseEntered(const NSEvent&) override {}
  void mouseExited(const NSEvent&) override {}

  KQDataAreaToolBar() = default;

 private:
  void setupUI();
  void addToolViewWith(const std::shared_ptr<KQBaseToolView>& view);
  void Install(const std::shared_ptr<KQBaseToolView>& view);

  std::shared_ptr<KQBaseToolView> m_toolView;
  int64_t m_wbCount = 0;
  uint64_t m_toolbarType = 0;
  std::weak_ptr<KQDataAreaToolBarDelegate> m_delegate;
  int32_t m_colorID = 0;
  std::string m_scaleTitle;
  int32_t m_currentPage = 0, m_totalPage = 0;
  Id m_observer;
};
