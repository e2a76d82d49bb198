/*
 * Drives the meeting's whiteboards from typed commands, through the same controllers and menu
 * handlers the window uses. BoardCommand finds the whiteboard controller through the data area on
 * each call, so nothing here holds a board between commands. The list and picture commands stand
 * alone; the others first name a board by its id. Drawn objects are built here, then handed to the
 * board's page view callback, which reports them onward. Tab changes that follow are printed by
 * the watcher from the data area commands.
 */
#include "tools/meetingui/BoardCommands.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "platform/appkit/NSMenu.h"
#include "tools/common/PrintLine.h"
#include "tools/meetingui/DataAreaCommands.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/page/WBPageItemView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

constexpr int32_t kWhiteboardShareRights = 6;

// Null when there is no meeting window, or when its data area is of another class. The instance is
// asked about first, so that looking does not go through instance() without a window.
std::shared_ptr<KQViewMeetingDataAreaCtrl> BoardArea() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea);
}

// Builds an object of the named kind without regard to the mark tool's settings, or gives null for
// an unknown kind. The table is built once, on first use.
std::shared_ptr<WBGraphicsObj> MakeObject(const std::string& kind, int x1, int y1, int x2, int y2) {
  static const std::map<std::string, std::function<std::shared_ptr<WBGraphicsObj>()>> kinds = {
      {"line", [] { return std::make_shared<WBBeeLineGraphics>(); }},
      {"arrow", [] { return std::make_shared<WBArrowGraphics>(); }},
      {"pencil", [] { return std::make_shared<WBPencilGraphics>(); }},
      {"mask", [] { return std::make_shared<WBMaskPencilGraphics>(); }},
      {"rect", [] { return std::make_shared<WBRectGraphics>(); }},
      {"roundrect", [] { return std::make_shared<WBRoundRectGraphics>(); }},
      {"ellipse", [] { return std::make_shared<WBEllipseGraphics>(); }},
  };
  auto it = kinds.find(kind);
  if (it == kinds.end()) return nullptr;
  auto obj = it->second();
  auto* points = dynamic_cast<WBPointGraphics*>(obj.get());
  // Plane shapes keep a set of handles computed from the two corners; lines and strokes keep just
  // their two end points. A pencil stroke from 0,0 to 50,20 therefore has two points.
  if (dynamic_cast<WBPlaneGraphics*>(obj.get())) {
    for (const auto& p : multiwhiteboard::MakePlaneHandles(x1, y1, x2, y2)) points->m_point.push_back({double(p.x), double(p.y)});
  } else {
    points->m_point = {{double(x1), double(y1)}, {double(x2), double(y2)}};
  }
  return obj;
}

// The object the page view starts for the mark tool's current tool and settings, over
// the two corners (a line or a pen stroke from the first point to the second).
std::shared_ptr<WBGraphicsObj> ToolObject(KQViewWhiteBoardItemCtrl& item, int x1, int y1, int x2, int y2) {
  auto* tool = MeetingServices::markToolWhiteBoard();
  auto page = item.containerView ? item.containerView->view_Page : nullptr;
  if (!tool || !page) return nullptr;
  const int64_t code = tool->objectType();
  // Codes outside 1 to 7 have no drawable object here, so the caller gets null and reports the
  // kind as missing.
  if (code < 1 || code > 7) return nullptr;
  auto obj = page->createGraphic(code);
  auto* points = dynamic_cast<WBPointGraphics*>(obj.get());
  if (!points) return nullptr;
  const NSPoint a{double(x1), double(y1)}, b{double(x2), double(y2)};
  // Codes 5 to 7 are spanned by a rectangle: the two points are turned into a rectangle and that
  // into its point array. Codes 1 to 4 keep the points as given, which preserves the direction of
  // a line.
  points->m_point = code >= 5 ? WBPageItemView::pointsArrWithRect(WBPageItemView::rectWithPointsArr2({a, b})) : std::vector<NSPoint>{a, b};
  return obj;
}

// A label that was not made prints as empty text, so the tips field keeps its two bars.
std::string Label(const std::shared_ptr<NSTextField>& label) { return label ? label->stringValue() : std::string(); }

void List(const std::shared_ptr<MutiWBCtrl>& ctrl) {
  for (const auto& item : ctrl->items()) {
    auto tab = item->item();
    auto page = item->containerView ? item->containerView->view_Page : nullptr;
    PrintLine("board %llu title=%s pages=%d page=%d scale=%g color=%ld pointer=%g,%g owner=%llu tips=%s|%s|%s loading=%d",
              static_cast<unsigned long long>(item->int_UserData), tab ? tab->title().c_str() : "-", item->nPageCount,
              item->nCurPage, item->containerView ? item->containerView->float_Scale : 0.0,
              page ? WBBackgroundColorIndex(page->pageColor) : -1L, page ? page->pIndicator.x : 0.0,
              page ? page->pIndicator.y : 0.0, static_cast<unsigned long long>(item->userID), Label(item->leftTipsLab).c_str(),
              Label(item->rightTipsLab).c_str(), Label(item->progressLab).c_str(),
              item->loadingView && item->loadingView->superview() ? 1 : 0);
  }
  PrintLine("board modes sent %u", ctrl->accessModesSent());
  PrintLine("board access %u", ctrl->lastAccessMode());
}

// Ids and types are appended to one string and printed together, so a page without objects still
// gives a line with the board and page numbers.
void Objects(KQViewWhiteBoardItemCtrl& item, int32_t page) {
  std::string line = "board objects " + std::to_string(item.int_UserData) + " " + std::to_string(page);
  for (const auto& obj : item.pageObjects(page)) line += " " + std::to_string(obj->m_id) + ":" + std::to_string(obj->m_obj_type);
  PrintLine("%s", line.c_str());
}

// Opening a picture waits for the share right. The answer comes through a callback, so the path is
// copied into it and the data area is looked up again there: the meeting window may have closed
// meanwhile. The granted record is passed on to the data area with the path.
void Picture(const std::string& path) {
  auto* data = ConfDataContainerAdaptor::getInstance();
  // Without a user manager the request goes out with user id 0.
  const auto local = data && data->userMgr ? static_cast<int32_t>(data->userMgr->getLocalUserID()) : 0;
  RolePermissionManager::shared().sharedWithLayoutRights(
      RolePermissionManager::kApply, kWhiteboardShareRights, local, 0,
      [path](bool granted, const std::shared_ptr<OperateRightsDataObj>& record) {
        auto area = BoardArea();
        if (!granted || !area) return PrintLine("board picture refused");
        area->newPictureWithOperateRightsData(record, path);
        PrintLine("board picture %s", path.c_str());
      });
}

}  // namespace

bool BoardCommand(const std::string& verb, const std::string& rest) {
  if (verb != "board") return false;
  WatchTabs();
  auto area = BoardArea();
  if (!area || !area->wbCtrl) return PrintLine("FAIL board: no whiteboard controller"), true;
  auto ctrl = area->wbCtrl;
  std::istringstream in(rest);
  std::string sub;
  in >> sub;
  // List and picture take no board id, so they are handled before the id is read.
  if (sub == "list") return List(ctrl), true;
  if (sub == "picture") {
    std::string path;
    // The rest of the line is the path, so a name with spaces stays whole; leading blanks are
    // dropped.
    std::getline(in >> std::ws, path);
    if (path.empty()) return PrintLine("FAIL board picture takes a path"), true;
    return Picture(path), true;
  }
  uint64_t id = 0;
  if (!(in >> id)) return PrintLine("FAIL board takes list, objects, draw, zoom, color or picture"), true;
  // From here on the id must belong to an open board; the pointer is used by the commands below
  // without another test.
  auto item = ctrl->findItem(id);
  if (!item) return PrintLine("FAIL board %llu: no such board", static_cast<unsigned long long>(id)), true;
  if (sub == "objects") {
    int32_t page = 0;
    if (!(in >> page)) return PrintLine("FAIL board objects takes ID PAGE"), true;
    Objects(*item, page);
  } else if (sub == "draw") {
    int32_t page = 0;
    std::string kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!(in >> page >> kind >> x1 >> y1 >> x2 >> y2)) return PrintLine("FAIL board draw takes ID PAGE KIND X1 Y1 X2 Y2"), true;
    // The page view's callback is the way a drawn object leaves the view, so without it there is
    // nowhere to report to.
    if (!item->containerView || !item->containerView->addObjectBlock) return PrintLine("FAIL board draw: no page view"), true;
    // The word "tool" takes kind and settings from the mark tool; other words name a fixed kind.
    // Both ways may give null.
    auto obj = kind == "tool" ? ToolObject(*item, x1, y1, x2, y2) : MakeObject(kind, x1, y1, x2, y2);
    if (!obj) return PrintLine("FAIL board draw: no kind %s", kind.c_str()), true;
    item->containerView->addObjectBlock(static_cast<uint32_t>(id), page, obj);
    // The object's id is read after the callback has run, since that is when it is assigned.
    PrintLine("board drew %llu %d %u", static_cast<unsigned long long>(id), page, obj->m_id);
  } else if (sub == "zoom" || sub == "color") {
    long tag = -1;
    if (!(in >> tag)) return PrintLine("FAIL board %s takes ID TAG", sub.c_str()), true;
    const auto& button = sub == "zoom" ? item->popBtn_Scale : item->popBtn_BackgroundColor;
    // The colour menu's tags lie one above the colour index: "color 12 0" picks the item tagged 1
    // and "color 12 5" the one tagged 6. Zoom tags are used as typed.
    auto menuItem = button && button->menu() ? button->menu()->itemWithTag(sub == "zoom" ? tag : tag + 1) : nullptr;
    if (!menuItem) return PrintLine("FAIL board %s: no item %ld", sub.c_str(), tag), true;
    // The handler is called directly with the menu item, in place of a click that would open the
    // menu.
    if (sub == "zoom") item->whenScaleMenuChanged(menuItem);
    else item->whenBackGroundColorMenuChanged(menuItem);
    PrintLine("board %s %llu %ld", sub.c_str(), static_cast<unsigned long long>(id), tag);
  } else {
    PrintLine("FAIL board takes list, objects, draw, zoom, color or picture");
  }
  return true;
}

}  // namespace meetingui
