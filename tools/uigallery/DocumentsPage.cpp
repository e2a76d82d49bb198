// The room's documents in a scripted room: the member panel's tree (the root named by
// "wbDoc", a folder unfolded over a PDF and a picture, a text file) in a window of the
// panel's width, and as a further window "share" the share window on its online tab,
// its picker over the same files. Named views: "tree", "line" (the tree's bottom line),
// "rowN", "iconN" and "nameN" of the tree's rows, "picker" and "pickrowN".
#include <cwchar>
#include <string>

#include "filetransfer/WFileListItem.h"
#include "platform/appkit/NSWindow.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"

namespace {

constexpr uint32_t kDocumentsChair = 4001;
constexpr const char* kNoParent = "00000000,0000,0000,00,00,00,00,00,00,00,00";
constexpr const char* kRootGuid = "0000000b,0000,0000,00,00,00,00,00,00,00,01";
constexpr const char* kSlidesGuid = "0000000b,0000,0000,00,00,00,00,00,00,00,02";

void AddRoomFile(const char* guid, const char* parent, const std::wstring& name, uint16_t kind, const std::wstring& ext) {
  WFILELISTITEM item;
  NSStringToGuid(NSString::from(guid).get(), item.guidFile);
  NSStringToGuid(NSString::from(parent).get(), item.guidParent);
  wcsncpy(item.szFileDisplayName, name.c_str(), WFILELISTITEM::kNameChars - 1);
  wcsncpy(item.szFileExName, ext.c_str(), WFILELISTITEM::kExtensionChars - 1);
  item.wFileType = kind;
  ConfDataContainerAdaptor::getInstance()->container()->AddRoomFile(item);
}

// The rows' views of a list, named with the prefix.
void NameRows(GalleryPage& page, KQDocumentsViewCtrl& list, const std::string& prefix, bool parts) {
  auto outline = list.fileListTableView();
  for (long row = 0; row < outline->numberOfRows(); ++row) {
    auto cell = std::dynamic_pointer_cast<KQFileListItem>(outline->viewAtColumn(0, row, true));
    if (!cell) continue;
    const std::string n = std::to_string(row);
    page.namedViews.emplace_back(prefix + n, cell);
    if (!parts) continue;
    page.namedViews.emplace_back("icon" + n, cell->imageView);
    page.namedViews.emplace_back("name" + n, cell->textField);
    page.textViews.push_back(cell->textField);
  }
}

}  // namespace

GalleryPage MakeDocumentsPage() {
  // Lives to the end of the process: the lists' adaptors reach it until then.
  new testsupport::ScriptedMeetingRoom(
      std::vector<testsupport::ScriptedParticipant>{{kDocumentsChair, "Alice", "attendee", 3, 2, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Whiteboard"}}});
  AddRoomFile(kRootGuid, kNoParent, L"root", 4, L"");
  AddRoomFile(kSlidesGuid, kRootGuid, L"Slides", 0, L"");
  AddRoomFile("0000000b,0000,0000,00,00,00,00,00,00,00,03", kSlidesGuid, L"Quarterly deck.pdf", 2, L"PDF");
  AddRoomFile("0000000b,0000,0000,00,00,00,00,00,00,00,04", kSlidesGuid, L"Floor plan.png", 2, L"png");
  AddRoomFile("0000000b,0000,0000,00,00,00,00,00,00,00,05", kRootGuid, L"Minutes.txt", 2, L"txt");
  KQDocumentsViewCtrl::install();

  GalleryPage page;
  auto tree = KQDocumentsViewCtrl::make();
  page.window = NSWindow::make(NSMakeRect(0, 0, 240, 400));
  page.window->setFrameOrigin({40, 300});
  page.window->setContentView(tree->view());
  tree->reloadFileList();
  tree->revealRow("0000000b,0000,0000,00,00,00,00,00,00,00,03");
  page.owners.push_back(tree);
  page.namedViews.emplace_back("tree", tree->view());
  if (!tree->view()->subviews().empty()) page.namedViews.emplace_back("line", tree->view()->subviews().back());
  NameRows(page, *tree, "row", true);

  auto share = KQShareController::make();
  if (auto window = share->window()) {
    window->setFrameOrigin({320, 300});
    share->contactsBtnAction();
    page.owners.push_back(share);
    page.otherWindows.emplace_back("share", window);
    if (auto picker = std::dynamic_pointer_cast<KQDocumentsViewCtrl>(share->docVC)) {
      picker->reloadFileList();
      page.namedViews.emplace_back("picker", picker->view());
      NameRows(page, *picker, "pickrow", false);
    }
  }
  std::weak_ptr<KQShareController> weakShare = share;
  page.shown = [weakShare] {
    if (auto s = weakShare.lock()) s->showKQWindow();
  };
  return page;
}
