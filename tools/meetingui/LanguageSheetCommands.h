#pragma once
// meetingui's command on the start-up window's interpretation-language sheet, and the
// sheet's content as the program installs it:
//   language N   prints "language entries COUNT" and "language entry I DESC" for each
//                entry of the sheet's pop-up (I from 1), picks entry N (0 leaves the
//                first), presses OK and prints "language ok"; "language none" when
//                the start-up window shows no sheet
// Each sheet that opens prints "language sheet". Main thread.
#include <string>

namespace meetingui {

// Installs LanguageViewController as the language panel's content.
void InstallLanguageSheet();
void UninstallLanguageSheet();
// True when the verb is "language" (it has then run).
bool LanguageSheetCommand(const std::string& verb, const std::string& rest);

}  // namespace meetingui
