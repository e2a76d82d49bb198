#pragma once
// Where the online manager's lines go: the module's "OnlineManager" text logger, made
// by the module's create entry. The framework does not ask a linked module whether it
// can unload, so the logger also goes with the last component that used it: it must
// not outlive the framework that made it. No line is written while there is none. Any
// thread may log.
#include "gantrel/framework/frameunknown.h"

class IWLog;

namespace onlinemanager {

void OnlineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The logger's wide-character printf (%s takes a narrow text there).
void OnlineLogW(const wchar_t* format, ...);

// Opens the module logger through the framework unless one is open.
void OpenOnlineLogger(IComponentFactory* factory);
void ReleaseOnlineLogger();
// A component holds the logger from construction to destruction; the last one to let
// go releases it.
void HoldOnlineLogger();
void LetGoOnlineLogger();
// Sends lines to `log` instead (null: back to the module logger). It must outlive its use.
void SetOnlineLogForTest(IWLog* log);

}  // namespace onlinemanager
