// The layout chooser: a private server's fourteen layouts with the check mark on four
// tiles, and beside it ("trimmed") a public room's chooser for at most 16 tiles, one row
// lower with picture-in-picture where 25 was.
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace {

// A chooser set up for the login type (1 private, 0 public) and the room's tile limit.
std::shared_ptr<KQWndLayoutSetCtrl> Chooser(uint64_t loginType, uint32_t tileLimit) {
  MeetingFrontService::instance()->setLoginType(loginType);
  CConfDataContainer* shared = ConfDataContainerAdaptor::getInstance()->container();
  RoomConfig config;
  shared->GetRoomConfig(&config);
  config.dwVideoBrdCount = tileLimit;
  shared->SetRoomConfig(config);
  auto chooser = KQWndLayoutSetCtrl::make();
  chooser->languageChanged();
  auto state = std::make_shared<RoomWndStateObj>();
  state->layoutMode = 3;
  state->splitArea->userData = 4;
  chooser->setWndState(state);
  return chooser;
}

}  // namespace

GalleryPage MakeLayoutSetPage() {
  GalleryPage page;
  auto full = Chooser(1, 64);
  page.window = full->window();
  page.owners.push_back(full);
  for (const auto& [name, item] : {std::pair{"standard", full->item_Standard}, std::pair{"split4", full->item_4},
                                   std::pair{"pinp", full->item_PInP}})
    page.namedViews.emplace_back(name, item);
  for (const auto& item : {full->item_Standard, full->item_4, full->item_PInP}) page.textViews.push_back(item->label.lock());

  auto trimmed = Chooser(0, 16);
  auto other = trimmed->window();
  NSRect frame = other->frame();
  frame.origin.x = page.window->frame().origin.x + page.window->frame().size.width + 20;
  other->setFrame(frame);
  page.otherWindows.emplace_back("trimmed", other);
  page.owners.push_back(trimmed);
  page.shown = [other] { other->orderFront(); };
  return page;
}

GalleryPage MakeLayoutSetPublicPage() {
  GalleryPage page;
  auto trimmed = Chooser(0, 16);
  page.window = trimmed->window();
  page.owners.push_back(trimmed);
  page.namedViews.emplace_back("pinp", trimmed->item_PInP);
  page.textViews.push_back(trimmed->item_PInP->label.lock());
  return page;
}
