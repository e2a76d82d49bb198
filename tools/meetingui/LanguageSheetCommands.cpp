/*
 * Supplies the language sheet's content through a maker that prints a line whenever it runs, and
 * answers the sheet by command. The command reaches the content through the start-up window's
 * attached sheet, so it acts on whichever sheet is up at that moment.
 */
#include "tools/meetingui/LanguageSheetCommands.h"

#include <cstdlib>
#include <memory>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "tools/common/PrintLine.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/settings/LanguageViewController.h"

namespace meetingui {

using tools::PrintLine;

void InstallLanguageSheet() {
  AppWindows::setLanguageViewMaker([] {
    PrintLine("language sheet");
    return LanguageViewController::init();
  });
}

void UninstallLanguageSheet() { AppWindows::setLanguageViewMaker(nullptr); }

bool LanguageSheetCommand(const std::string& verb, const std::string& rest) {
  if (verb != "language") return false;
  auto startup = KQWndStartupRoomCtrl::instance();
  auto sheet = startup && startup->window() ? startup->window()->attachedSheet() : nullptr;
  auto content = sheet ? std::dynamic_pointer_cast<LanguageViewController>(sheet->contentViewController()) : nullptr;
  if (!content) return PrintLine("language none"), true;
  auto& popUp = *content->languagePopBtn;
  const long count = popUp.menu()->numberOfItems();
  PrintLine("language entries %ld", count);
  for (long i = 0; i < count; ++i) PrintLine("language entry %ld %s", i + 1, popUp.menu()->itemAtIndex(i)->title().c_str());
  // Empty or non-numeric text gives 0, which leaves the selection alone. With 3 entries, 3 picks
  // index 2 and 4 picks nothing; OK is pressed in either case.
  const long picked = std::atol(rest.c_str());
  if (picked >= 1 && picked <= count) popUp.selectItemAtIndex(picked - 1);
  content->confirmBtn->performClick();
  PrintLine("language ok");
  return true;
}

}  // namespace meetingui
