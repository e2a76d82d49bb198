#pragma once
// The web view's live backend: a WebKitGTK 4.1 view in an offscreen GTK window whose
// GLib main context the run loop pumps while a view lives. The page is drawn into the
// view from the engine's snapshots; the view's mouse and keys go to the page. Hardware
// acceleration is off. TLS errors fail the load (the engine's verification is kept);
// allowCertificateForHost trusts one certificate for one host. A frame of another
// origin than its page's top frame finds no message handlers (a script at document start
// removes them there). Main thread only.
// WebKitGTK and GTK live in a module beside the program (WebKitGtkModule.h), opened when
// the first web view is made: a program that shows no page never maps them.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/appkit/WKWebView.h"

namespace platform {

// Makes every later web view use WebKitGTK; false (with *reason) when there is no
// display or no module. Where GTK then fails to start, the view is the fake's and
// `notices` (the person's terminal; standard error may be a log file by then) says why, once.
bool InstallWebKitGtkBackend(std::string* reason, FILE* notices = stderr);

// The module's path beside the program at `program` (an absolute path); empty for any
// other, so that the module is never looked for by name.
std::string WebKitGtkModuleBeside(const std::string& program);

}  // namespace platform
