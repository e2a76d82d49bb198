/*
 * Builds a window of labels: a heading on a dark background and a white panel with three labels in
 * a column and a narrow bordered one. Each label gets its text first, is then added to its parent
 * and is listed in textViews in the order of making.
 */
#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

GalleryPage MakeLabelsPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 480, 240));
  auto title = KQCommonString::getCommonStringByKey("Gallery_Labels_Title");
  // The lookup may find no string; the window then gets an empty title.
  page.window->setTitle(title ? title->utf8() : "");
  page.window->setBackgroundColor(kq_rgbByHexString("32374A"));
  auto root = KQView::make(NSMakeRect(0, 0, 480, 240));
  page.window->setContentView(root);

  auto heading = KQLabel::make(NSMakeRect(20, 196, 300, 24));
  heading->setFont(NSFont::boldSystemFontOfSize(16));
  heading->setTextColor(NSColor::whiteColor());
  heading->setText(NSString::from("Gallery_Labels_Title"));
  root->addSubview(heading);
  page.textViews.push_back(heading);

  auto panel = KQWidgetView::make(NSMakeRect(20, 20, 440, 160));
  panel->setBackgroundColor(hexStringToColor("FFFFFF"));
  root->addSubview(panel);
  BLLineView::addHorizontalLineWithSuperView(panel, 1);
  BLLineView::addHorizontalLineWithSuperView(panel, 0);

  const char* keys[] = {"Gallery_Labels_Join", "Gallery_Labels_Account", "Gallery_Labels_Server"};
  // The labels land at 120, 88 and 56. A fourth key would land at 24, only 8 from the narrow label
  // at 16.
  double y = 120;
  for (const char* key : keys) {
    auto label = BLLabel::make(NSMakeRect(20, y, 400, 20));
    label->setText(NSString::from(key));
    // Must follow setText, since the height is measured from the text; the width stays 400.
    label->setFrameSize({400, label->stringSize().height});
    panel->addSubview(label);
    page.textViews.push_back(label);
    y -= 32;
  }
  // One label too narrow for its text: it shows the whole text as its tool tip.
  auto cut = BLLabel::make(NSMakeRect(20, 16, 150, 20));
  cut->setText(NSString::from("Gallery_Labels_Long"));
  cut->setFrameSize({150, cut->stringSize().height});
  setBorderWithCornerRadius(*cut, 2, hexStringToColor("0F87E4"), 1);
  panel->addSubview(cut);
  page.textViews.push_back(cut);
  return page;
}
