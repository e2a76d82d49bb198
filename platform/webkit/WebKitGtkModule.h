#pragma once
// What the WebKitGTK module (libcorva_webkit.so, beside the program) gives the program
// that opens it: two entry points found by name. The module calls the program's appkit
// code, which the program exports to it (ModuleSymbols.list). Main thread only.
#include <string>

#include "platform/appkit/WKWebView.h"

namespace platform {

extern "C" {
// Starts GTK on the display; false, with *reason, when it cannot.
bool CorvaWebKitGtkOpen(std::string* reason);
// A WebKitGTK backend for the view, owned by the caller.
WKWebViewBackend* CorvaWebKitGtkMake(WKWebView& view);
}

using WebKitGtkOpenFunction = decltype(&CorvaWebKitGtkOpen);
using WebKitGtkMakeFunction = decltype(&CorvaWebKitGtkMake);
constexpr const char* kWebKitGtkModuleFile = "libcorva_webkit.so";

}  // namespace platform
