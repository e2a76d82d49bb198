#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/webkit/WebKitGtkBackend.h"
#include "platform/webkit/WebKitGtkModule.h"

namespace platform {
namespace {

// Main thread only, as the views.
struct Module {
  bool tried = false;
  WebKitGtkMakeFunction make = nullptr;
};

Module& TheModule() {
  static Module module;
  return module;
}

std::string ModulePath() {
  char exe[4096];
  const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  return WebKitGtkModuleBeside(length > 0 ? std::string(exe, size_t(length)) : std::string());
}

// Opens the module and GTK once; false (with *reason) when either fails. GTK cannot be
// unloaded, so the module stays open for the life of the process.
bool Open(std::string* reason) {
  Module& module = TheModule();
  if (module.tried) return module.make != nullptr;
  module.tried = true;
  const std::string path = ModulePath();
  if (path.empty()) {
    *reason = "the program's own folder is unknown (no /proc/self/exe)";
    return false;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    *reason = error ? error : path + " could not be opened";
    return false;
  }
  auto open = reinterpret_cast<WebKitGtkOpenFunction>(::dlsym(handle, "CorvaWebKitGtkOpen"));
  auto make = reinterpret_cast<WebKitGtkMakeFunction>(::dlsym(handle, "CorvaWebKitGtkMake"));
  if (!open || !make) {
    *reason = path + " lacks its entry points";
    return false;
  }
  if (!open(reason)) return false;
  module.make = make;
  return true;
}

}  // namespace

std::string WebKitGtkModuleBeside(const std::string& program) {
  // A name without a folder would be looked for in the library path or the working
  // folder, which whoever starts the program chooses.
  if (program.empty() || program[0] != '/') return {};
  return program.substr(0, program.rfind('/') + 1) + kWebKitGtkModuleFile;
}

bool InstallWebKitGtkBackend(std::string* reason, FILE* notices) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (reason) *reason = "GTK could not open the display";
    return false;
  }
  const std::string module = ModulePath();
  if (module.empty()) {
    if (reason) *reason = "the program's own folder is unknown (no /proc/self/exe)";
    return false;
  }
  if (::access(module.c_str(), R_OK) != 0) {
    if (reason) *reason = module + " is missing";
    return false;
  }
  // GTK here only hosts offscreen web views drawn without acceleration, so its GL is
  // never used; left on, opening the display loads the GL driver (on Xvfb llvmpipe and
  // libLLVM, some 55 MB resident in every client). A GDK_GL the person set is kept. Set
  // now, before the program's threads read the environment.
  ::setenv("GDK_GL", "disable", 0);
  WKWebView::setBackendFactory([notices](WKWebView& view) -> std::unique_ptr<WKWebViewBackend> {
    std::string failure;
    const bool first = !TheModule().tried;
    if (!Open(&failure)) {
      if (first && notices) std::fprintf(notices, "web pages: %s\n", failure.c_str());
      return nullptr;  // the view keeps the fake
    }
    return std::unique_ptr<WKWebViewBackend>(TheModule().make(view));
  });
  return true;
}

}  // namespace platform
