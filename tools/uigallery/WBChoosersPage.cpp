// The whiteboard's choosers side by side as their owners host them: the mark tool's pen,
// line, shape, line-style and colour pop-overs, the tab's background-colour and zoom
// menus. Every choice is printed: "chose NAME VALUE" ("chose stroke R G B A SPACE" for a
// colour); a colour button opens the shared colour panel (a further window, "colorpanel").
#include <cstdio>

#include "platform/appkit/NSColorPanel.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/whiteboard/KQColorMenuView.h"
#include "ui/whiteboard/KQColorPopVC.h"
#include "ui/whiteboard/KQLineStylePopVC.h"
#include "ui/whiteboard/KQObjectTypePopovers.h"
#include "ui/whiteboard/KQScaleMenuView.h"

namespace {

std::function<void(long)> Reporter(const std::string& name) {
  return [name](long value) { GalleryReport("chose " + name + " " + std::to_string(value)); };
}

std::function<void(const NSColorRef&)> ColourReporter(const std::string& name) {
  return [name](const NSColorRef& color) {
    char text[160];
    std::snprintf(text, sizeof text, "chose %s %.3f %.3f %.3f %.3f %s", name.c_str(), color->red, color->green,
                  color->blue, color->alpha, color->colorSpace() ? color->colorSpace()->localizedName().c_str() : "none");
    GalleryReport(text);
  };
}

// A chooser's view at (x, y) of the page, with its name above it.
void Place(GalleryPage& page, const std::string& name, const std::shared_ptr<NSView>& view, double x, double y) {
  auto root = page.window->contentView();
  auto caption = KQLabel::make(NSMakeRect(x, y + view->frame().size.height + 4, 200, 16));
  caption->setFont(NSFont::systemFontOfSize(11));
  caption->setTextColor(kq_rgbByHexString("42424A"));
  caption->setText(NSString::from(name));
  root->addSubview(caption);
  view->setFrameOrigin({x, y});
  root->addSubview(view);
  page.namedViews.emplace_back(name, view);
}

}  // namespace

GalleryPage MakeWBChoosersPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 620, 400), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  page.window->setTitle("Whiteboard choosers");
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));

  auto pen = std::make_shared<KQPenPopVC>();
  auto lines = std::make_shared<KQLineTypePopVC>();
  auto shapes = std::make_shared<KQRectTypePopVC>();
  for (const auto& [controller, name] : {std::pair<std::shared_ptr<KQObjectTypePopVC>, const char*>{pen, "pen"},
                                         {lines, "line"},
                                         {shapes, "shape"}})
    controller->returnObjectType = Reporter(name);
  auto style = std::make_shared<KQLineStylePopVC>();
  style->returnLineWidth = Reporter("width");
  style->returnLineStyle = Reporter("style");
  style->returnFillMode = Reporter("fill");
  auto colour = std::make_shared<KQColorPopVC>();
  colour->returnStrokeColor = ColourReporter("stroke");
  colour->returnFillColor = ColourReporter("fillcolor");
  colour->closePopover = [] { GalleryReport("closed colour"); };
  auto background = KQColorMenuView::make(NSMakeRect(0, 0, 316, 50));
  background->colorMenuCallback = Reporter("background");
  auto scale = KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257));
  scale->setSelectScaleID(3);
  std::weak_ptr<KQScaleMenuView> weakScale = scale;
  scale->sacleMenuCallback = [weakScale](int32_t id, const std::string& title) {
    GalleryReport("chose scale " + std::to_string(id) + " " + title);
    // As the tab does: the chosen entry becomes the current one.
    if (auto menu = weakScale.lock()) menu->setSelectScaleID(id);
  };

  Place(page, "pen", pen->view(), 20, 310);
  Place(page, "line", lines->view(), 130, 310);
  Place(page, "shape", shapes->view(), 240, 310);
  Place(page, "linestyle", style->view(), 20, 170);
  Place(page, "colour", colour->view(), 240, 200);
  Place(page, "background", background, 20, 60);
  Place(page, "scale", scale, 500, 110);
  page.owners = {pen, lines, shapes, style, colour};
  page.otherWindows.emplace_back("colorpanel", NSColorPanel::sharedColorPanel());
  return page;
}
