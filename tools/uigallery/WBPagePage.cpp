// The whiteboard page in its container, the zoom menu at its left and the indicator on
// the page. Every add, modify and delete the page reports is printed ("add TYPE ID
// POINTS", "modify TYPE ID POINTS", "delete ID"), as the user's drawing would send it.
// Events file, one per line, page points: "tool CODE", "zoom FACTOR", "down X Y",
// "drag X Y", "up X Y", "key TEXT" (typed into the text box, then editing ends),
// "indicator X Y".
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "tools/common/FixedMarkTool.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/KQScaleMenuView.h"
#include "ui/whiteboard/page/WBPageContainerView.h"

namespace {

// An empty field leaves its step out: no scene means a blank page of the default size, no events
// means nothing is replayed, and no exportPath means no image is written.
struct PageOptions {
  std::string scene, events, exportPath;
} g_pageOptions;

// The pencil in red, 4 wide, until the events pick.
tools::FixedMarkTool g_pageTool;
// The id for the next object drawn. MakeWBPagePage raises it above the ids of a loaded scene; it
// is not set back between pages.
uint32_t g_pageNextId = 1;

// Coordinates are rounded to whole points, so (12.4, 30.5) prints as 12,31. An object that is not
// a WBPointGraphics prints just its type and id.
std::string Describe(const char* kind, const std::shared_ptr<WBGraphicsObj>& obj) {
  std::string line = std::string(kind) + " " + std::to_string(obj->m_obj_type) + " " + std::to_string(obj->m_id);
  if (auto* points = dynamic_cast<WBPointGraphics*>(obj.get()))
    for (const NSPoint& p : points->m_point) line += " " + std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y)));
  return line;
}

// Runs the events file line by line, calling the page's handlers directly instead of posting
// events to the window. Lines with an unknown verb are ignored.
void Replay(const std::string& path, const std::shared_ptr<NSWindow>& window, WBPageContainerView& container) {
  std::ifstream in(path);
  std::string line;
  auto& page = *container.view_Page;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    // Reset for each line, so a coordinate left out counts as 0 and not as the previous line's
    // value.
    double x = 0, y = 0;
    if (verb == "tool") {
      words >> g_pageTool.type;
    } else if (verb == "zoom") {
      words >> x;
      container.setScale(x);
      // Lets the work queued by the new scale finish before the next line's points are converted.
      NSRunLoop::runUntilIdle();
    } else if (verb == "indicator") {
      words >> x >> y;
      container.setIndicator({x, y});
      NSRunLoop::runUntilIdle();
    } else if (verb == "down" || verb == "drag" || verb == "up") {
      words >> x >> y;
      const NSEventType type = verb == "down"   ? NSEventType::kLeftMouseDown
                               : verb == "drag" ? NSEventType::kLeftMouseDragged
                                                : NSEventType::kLeftMouseUp;
      // The file holds page points but a mouse event carries window coordinates, hence the
      // conversion. It is made afresh for each event, so the same page point is still hit after a
      // zoom line.
      auto event = NSEvent::mouseEvent(type, page.convertPointToView({x, y}, nullptr), 0, 1, window);
      if (type == NSEventType::kLeftMouseDown) page.mouseDown(*event);
      else if (type == NSEventType::kLeftMouseDragged) page.mouseDragged(*event);
      else page.mouseUp(*event);
    } else if (verb == "key" && page.textFiled) {
      // Reached only while the page has a text box open; otherwise the key line is dropped.
      // Skipping the leading blanks and then taking the rest of the line keeps the spaces inside
      // the text.
      std::string text;
      std::getline(words >> std::ws, text);
      page.textFiled->setStringValue(text);
      // Setting the value from code does not count as typing, so the two notifications that typing
      // and leaving the box would bring are delivered by hand, in that order.
      page.controlTextDidChange(NSNotification("", page.textFiled, nullptr));
      page.controlTextDidEndEditing(NSNotification("", page.textFiled, nullptr));
    }
  }
}

}  // namespace

void SetWBPageOptions(const std::string& scene, const std::string& events, const std::string& exportPath) {
  g_pageOptions = {scene, events, exportPath};
}

GalleryPage MakeWBPagePage() {
  GalleryPage page;
  NSSize size{800, 1024};
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;
  if (!g_pageOptions.scene.empty() && !ReadWBScene(g_pageOptions.scene, &size, &objects)) {
    std::fprintf(GalleryErr(), "uigallery: cannot read the scene %s\n", g_pageOptions.scene.c_str());
    return page;
  }
  g_pageTool.width = 4;
  // The services receive the address of a static, so the tool outlives the page, and a tool line
  // in the events file changes this same object.
  MeetingServices::setMarkToolWhiteBoard(&g_pageTool);
  page.window = NSWindow::make(NSMakeRect(40, 40, 1000, 700));
  page.window->setTitle("Whiteboard page");
  auto content = page.window->contentView();
  // Nine rows of 28.5 make a height of 256.5, so y is 433.5 and the menu's top stays 10 below the
  // top of the content.
  auto menu = KQScaleMenuView::make(NSMakeRect(0, 700 - 9 * 28.5 - 10, 120, 9 * 28.5));
  content->addSubview(menu);
  auto area = NSView::make(NSMakeRect(130, 0, 870, 700));
  content->addSubview(area);
  auto container = WBPageContainerView::initWithFrameAndWBInfo(area, size, 1);
  // Indexed by the menu's entry id: entry 3, selected below, gives a factor of 1. For entries 7
  // and 8 the value passed to setScale is the id itself. The range check in the callback has to
  // match the length of this table.
  static const double kFactors[] = {4, 2, 1.5, 1, 0.75, 0.5, 0.25, 7, 8};
  std::weak_ptr<WBPageContainerView> weak = container;
  menu->sacleMenuCallback = [weak](int32_t id, const std::string& title) {
    auto c = weak.lock();
    if (!c || id < 0 || id > 8) return;
    c->setScale(kFactors[id]);
    GalleryReport("zoom " + title);
  };
  menu->setSelectScaleID(3);
  container->setAddObjectBlock([](uint32_t, int32_t, const std::shared_ptr<WBGraphicsObj>& obj) {
    // Assigned before the report, so the printed line carries the id that later modify and delete
    // lines will use.
    obj->m_id = g_pageNextId++;  // as the core gives it
    GalleryReport(Describe("add", obj));
  });
  container->setModifyObjectBlock(
      [](uint32_t, int32_t, const std::shared_ptr<WBGraphicsObj>& obj) { GalleryReport(Describe("modify", obj)); });
  container->setDelObjectBlock([](uint32_t, int32_t, uint32_t id) { GalleryReport("delete " + std::to_string(id)); });
  // Keeps new ids clear of the scene's: with 12 as the highest loaded id, the next drawn object
  // gets 13. This has to be done before the replay, which may add objects.
  for (const auto& obj : objects)
    if (obj->m_id >= g_pageNextId) g_pageNextId = obj->m_id + 1;
  container->reDraw(objects);
  container->setIndicator({size.width / 2, 40});
  // Settles the layout and the first drawing before any event is replayed; the report blocks are
  // already set by then, so replayed changes are printed.
  NSRunLoop::runUntilIdle();
  if (!g_pageOptions.events.empty()) Replay(g_pageOptions.events, page.window, *container);
  if (!g_pageOptions.exportPath.empty()) {
    // Taken after the replay, so the image includes what the events drew.
    auto image = container->view_Page->getImage();
    const std::vector<uint8_t> png = image ? image->representationPNG() : std::vector<uint8_t>{};
    std::ofstream out(g_pageOptions.exportPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // With no image the file is still opened and left empty, but the report says that the export
    // failed.
    GalleryReport(out && !png.empty() ? "export " + g_pageOptions.exportPath : "export failed");
  }
  page.namedViews.emplace_back("page", container->view_Page);
  page.namedViews.emplace_back("zoommenu", menu);
  page.owners.push_back(container);
  return page;
}
