// uigallery --page labels [--lang CODE] (--png FILE | --live)
// Shows a page of the UI foundation's widgets in the chosen interface language: as a
// picture, or as a live window on $DISPLAY. Prints one "text X Y W H" line per text
// rectangle (window pixels, rows from the top); live, also "window 0xID" once shown and
// "tooltip TEXT" whenever a tool tip comes up or goes ("tooltip" alone).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/main_loop.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQApplication.h"

namespace {

class FixedLanguage final : public IAppLanguageStore {
 public:
  std::string appLanCodeString() const override { return code; }
  void setAppLanCodeString(const std::string& c) override { code = c; }
  std::string code = "en";
};

int Usage() {
  std::fprintf(stderr, "usage: uigallery --page labels [--lang CODE] (--png FILE | --live)\n");
  return 2;
}

void PrintTextRects(const GalleryPage& page) {
  const double height = page.window->frame().size.height;
  for (const auto& view : page.textViews) {
    const NSRect r = view->convertRectToView(view->bounds(), nullptr);
    std::printf("text %d %d %d %d\n", int(std::floor(r.minX())), int(std::floor(height - r.maxY())),
                int(std::ceil(r.size.width)), int(std::ceil(r.size.height)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string pageName, lang = "en", png;
  bool live = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--page" && i + 1 < argc) pageName = argv[++i];
    else if (arg == "--lang" && i + 1 < argc) lang = argv[++i];
    else if (arg == "--png" && i + 1 < argc) png = argv[++i];
    else if (arg == "--live") live = true;
    else return Usage();
  }
  if (pageName != "labels" || png.empty() == !live) return Usage();

  FixedLanguage language;
  language.code = lang;
  UiServices::setLanguageStore(&language);
  KQCommonString::instance().languageChanged();
  auto app = KQApplication::install();

  GalleryPage page = MakeLabelsPage();
  PrintTextRects(page);
  if (!live) {
    if (!Renderer::writePNG(*page.window, png)) {
      std::fprintf(stderr, "uigallery: cannot write %s\n", png.c_str());
      return 1;
    }
    return 0;
  }

  auto display = X11Display::open();
  if (!display) return 1;
  display->attach(page.window);
  page.window->makeKeyAndOrderFront();
  std::printf("window 0x%lx\n", display->windowId(*page.window));
  std::fflush(stdout);
  std::string shownTip;
  auto pump = NSTimer::scheduledTimer(10, true, [&](NSTimer&) {
    display->pumpEvents();
    if (page.window->visibleToolTip() == shownTip) return;
    shownTip = page.window->visibleToolTip();
    std::printf("tooltip%s%s\n", shownTip.empty() ? "" : " ", shownTip.c_str());
    std::fflush(stdout);
  });
  platform::ProcessMainLoop().Run();  // until the process is ended
  return 0;
}
