// The interpretation-language sheet on a start-up window of the gallery's own: a room
// whose interpreters offer Chinese, English and French.
#include <memory>
#include <vector>

#include "clientcommon/meetingcore/TranslateEngine.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/login/LanguagePanel.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/settings/LanguageViewController.h"

GalleryPage MakeLanguageSheetPage() {
  // Static because the adaptor below reaches it through a plain pointer, long after this function
  // has returned.
  static TranslateEngine engine;
  engine.SetTranslateMap({{4001, {"zh", "中文"}, {"en", "English"}}, {4002, {"zh", "中文"}, {"fr", "Français"}}}, true);
  auto content = LanguageViewController::init();
  content->translateEngine = std::make_shared<TranslateEngineAdaptor>([] { return &engine; }, nullptr, nullptr);
  // The maker is set only while the panel is being made, so that the panel takes this content
  // object, whose views are listed below. It is cleared straight afterwards so that it does not
  // serve later panels.
  AppWindows::setLanguageViewMaker([content] { return content; });
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 480, 320), NSWindowStyleMaskTitled);
  page.window->setTitle("Meeting start-up");
  auto panel = LanguagePanel::make();
  AppWindows::setLanguageViewMaker(nullptr);
  panel->setParent(page.window);
  page.owners.push_back(content);
  page.otherWindows.emplace_back("sheet", panel);
  page.drawSheet = true;
  page.sheetTextViews = {content->titleLabel, content->detailLabel, content->languagePopBtn, content->confirmBtn};
  page.namedViews = {{"info", content->infoImage}, {"popup", content->languagePopBtn}, {"ok", content->confirmBtn}};
  // Held weakly so that the callback does not itself keep the window alive.
  std::weak_ptr<NSWindow> parent = page.window;
  page.shown = [parent, panel] {
    // Does nothing when the window is gone or already has a sheet, so a repeated call does not
    // attach the panel twice.
    if (auto window = parent.lock(); window && !window->attachedSheet()) window->beginSheet(panel);
  };
  return page;
}
