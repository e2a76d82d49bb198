/*
 * Turns a verb and its arguments into calls on the live documents list and prints the outcome or a
 * FAIL line. The list is looked up afresh for each command, so no state is kept here between
 * calls. The verbs that work through the row's menu first right-click the row, and go on only with
 * the cell that the list itself then reports as selected.
 */
#include "tools/meetingui/DocumentCommands.h"

#include <memory>
#include <sstream>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "tools/common/PrintLine.h"
#include "ui/foundation/widgets/KQMenuCell.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

// Null when there is no main frame, no member panel, or its documents controller is of another
// type. Existence is asked first, so looking for the list does not go through instance() without a
// main frame.
std::shared_ptr<KQDocumentsViewCtrl> Documents() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  auto panel = KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser;
  return panel ? std::dynamic_pointer_cast<KQDocumentsViewCtrl>(panel->documentsVC()) : nullptr;
}

// Right-clicks the row of the GUID; the row's cell when the menu opened.
std::shared_ptr<KQFileListItem> Menu(KQDocumentsViewCtrl& list, const std::string& verb, const std::string& guid) {
  const long row = list.revealRow(guid);
  if (row < 0) return PrintLine("FAIL %s: no row for %s", verb.c_str(), guid.c_str()), nullptr;
  auto outline = list.fileListTableView();
  // True asks the outline to make the row's view if it has none yet, so a row that was only just
  // revealed has a cell before the click.
  outline->viewAtColumn(0, row, true);
  list.menuWhenRClickedInRow(*outline, row, {});
  auto cell = list.selectItem();
  const bool shown = list.menuCtr()->isWindowLoaded() && list.menuCtr()->window()->isVisible();
  // The GUID comparison keeps a selection left from another row from passing as this one.
  if (!shown || !cell || cell->guidStr != guid) return nullptr;
  return cell;
}

}  // namespace

bool DocumentCommand(const std::string& verb, const std::string& rest) {
  if (verb == "docswitch") {
    auto panel = KQWndMainFrameCtrl::bExistInstance()
                     ? std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser)
                     : nullptr;
    auto item = panel ? panel->docSwitchItem.lock() : nullptr;
    auto list = Documents();
    if (!item || !list) return PrintLine("FAIL docswitch: the member panel has no documents item"), true;
    auto click = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {}, 0, 1, nullptr);
    item->mouseDown(*click);
    // Both halves must hold, since the documents and users lists take each other's place in the
    // panel.
    const bool shown = !list->view()->isHidden() && panel->usersListView->isHidden();
    PrintLine("docswitch %s %s rows %ld", item->text().c_str(), shown ? "shown" : "hidden",
              long(list->fileListTableView()->numberOfRows()));
    return true;
  }
  // False means only that the verb is not handled here; a command that fails prints its FAIL line
  // and still returns true.
  if (verb != "documents" && verb != "docmenu" && verb != "docrename" && verb != "docdelete" && verb != "docopen")
    return false;
  auto list = Documents();
  if (!list) return PrintLine("FAIL %s: no documents list", verb.c_str()), true;
  std::istringstream in(rest);
  std::string guid;
  in >> guid;
  if (verb == "documents") {
    const auto lines = list->treeLines();
    for (const auto& line : lines) PrintLine("document %s", line.c_str());
    PrintLine("documents %zu", lines.size());
    return true;
  }
  if (guid.empty()) return PrintLine("FAIL %s takes a GUID", verb.c_str()), true;
  if (verb == "docopen") {
    const long row = list->revealRow(guid);
    if (row < 0) return PrintLine("FAIL docopen: no row for %s", guid.c_str()), true;
    list->fileListTableView()->selectRow(row);
    list->openDocument();
    PrintLine("docopen %s", guid.c_str());
    return true;
  }
  // Null is a normal answer for docmenu, printed as "refused", but a failure for rename and
  // delete.
  auto cell = Menu(*list, verb, guid);
  if (verb == "docmenu") {
    if (!cell) return PrintLine("docmenu %s refused", guid.c_str()), true;
    std::string titles;
    for (const auto& row : list->menuCtr()->menuCells())
      if (row && row->textField()) titles += (titles.empty() ? "" : "|") + row->textField()->stringValue();
    list->closeDocumentsMenu();
    PrintLine("docmenu %s %s", guid.c_str(), titles.c_str());
    return true;
  }
  if (!cell) return PrintLine("FAIL %s %s: the menu did not open", verb.c_str(), guid.c_str()), true;
  if (verb == "docrename") {
    std::string name;
    // Takes the rest of the line, so a name may contain spaces; blanks before it are dropped.
    std::getline(in >> std::ws, name);
    list->localRenameDoc();
    auto editor = cell->textField->currentEditor();
    auto window = cell->window();
    if (!editor || !window) return PrintLine("FAIL docrename: the row is not being edited"), true;
    // Emptied first so that the inserted text replaces the old name instead of joining it.
    editor->setString("");
    editor->insertText(name);
    // Taking first responder away ends the edit, so the field is read back only after this.
    window->makeFirstResponder(nullptr);
    PrintLine("docrename %s %s", guid.c_str(), cell->textField->stringValue().c_str());
    return true;
  }
  std::string answer;
  in >> answer;
  if (answer != "ok" && answer != "cancel") return PrintLine("FAIL docdelete takes GUID ok|cancel"), true;
  list->localDeleteDocment();
  auto alert = list->deleteAlert();
  if (!alert) return PrintLine("FAIL docdelete: no confirmation"), true;
  // Alert return codes count up from the first button, so first plus one is the second button, the
  // cancel answer.
  alert->endSheet(answer == "ok" ? NSAlert::kAlertFirstButtonReturn : NSAlert::kAlertFirstButtonReturn + 1);
  PrintLine("docdelete %s %s", guid.c_str(), answer == "ok" ? "sent" : "kept");
  return true;
}

}  // namespace meetingui
