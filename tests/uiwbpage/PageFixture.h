#pragma once
// A page container of one board in a window of its own, the fake mark tool installed,
// and every report the container forwards kept in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/TempHome.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"

namespace testsupport {

struct PageReport {
  std::string kind;  // "add", "modify", "delete"
  uint32_t wbId;
  int32_t page;
  std::shared_ptr<WBGraphicsObj> obj;  // nil for a delete
  uint32_t objId;
};

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override { MeetingServices::setMarkToolWhiteBoard(&tool); }
  void TearDown() override {
    container.reset();
    window.reset();
    NSRunLoop::runUntilIdle();
    MeetingServices::setMarkToolWhiteBoard(nullptr);
  }

  // A window of `windowSize` whose content view holds a container of a page of `pageSize`.
  void Open(NSSize pageSize, NSSize windowSize = {1000, 800}, uint64_t wbId = 7) {
    window = NSWindow::make(NSMakeRect(0, 0, windowSize.width, windowSize.height));
    auto content = NSView::make(NSMakeRect(0, 0, windowSize.width, windowSize.height));
    window->setContentView(content);
    container = WBPageContainerView::initWithFrameAndWBInfo(content, pageSize, wbId);
    page = container->view_Page;
    container->setAddObjectBlock([this](uint32_t id, int32_t pg, const std::shared_ptr<WBGraphicsObj>& obj) {
      reports.push_back({"add", id, pg, obj, obj->m_id});
    });
    container->setModifyObjectBlock([this](uint32_t id, int32_t pg, const std::shared_ptr<WBGraphicsObj>& obj) {
      reports.push_back({"modify", id, pg, obj, obj->m_id});
    });
    container->setDelObjectBlock([this](uint32_t id, int32_t pg, uint32_t objId) {
      reports.push_back({"delete", id, pg, nullptr, objId});
    });
    NSRunLoop::runUntilIdle();
  }

  NSPoint WindowPoint(NSPoint pagePoint) const { return page->convertPointToView(pagePoint, nullptr); }

  void Mouse(NSEventType type, NSPoint pagePoint) {
    auto event = NSEvent::mouseEvent(type, WindowPoint(pagePoint), 0, 1, window);
    if (type == NSEventType::kLeftMouseDown) page->mouseDown(*event);
    else if (type == NSEventType::kLeftMouseDragged) page->mouseDragged(*event);
    else page->mouseUp(*event);
  }

  // Press at the first point, drag through the others, release at the last.
  void Stroke(int64_t code, const std::vector<NSPoint>& points) {
    tool.type = code;
    Mouse(NSEventType::kLeftMouseDown, points.front());
    for (size_t i = 1; i < points.size(); ++i) Mouse(NSEventType::kLeftMouseDragged, points[i]);
    Mouse(NSEventType::kLeftMouseUp, points.back());
  }

  // Objects the core has acknowledged (ids given), as the page's contents.
  void Place(const std::vector<std::shared_ptr<WBGraphicsObj>>& objects) {
    page->setPageData(objects);
    NSRunLoop::runUntilIdle();
  }

  TempHome home;
  ServiceLog log;
  FakeMarkTool tool{&log};
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<WBPageContainerView> container;
  std::shared_ptr<WBPageItemView> page;
  std::vector<PageReport> reports;
};

template <class T>
std::shared_ptr<T> MakeObject(uint32_t id, std::vector<NSPoint> points) {
  auto obj = std::make_shared<T>();
  obj->m_id = id;
  obj->m_point = std::move(points);
  return obj;
}

inline bool Near(NSPoint a, NSPoint b, double within = 1e-9) {
  return std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within;
}

}  // namespace testsupport
