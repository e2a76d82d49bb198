/*
 * Builds one gallery window with six picture-based buttons at fixed places and hands it back as a
 * GalleryPage. Every button is put into the window's content view and recorded in namedViews under
 * a short name. The ones named "join" and "image" send "galleryClicked:" to one shared responder,
 * which reports the click; the others are given no target here. Only the first button's title
 * label goes into textViews.
 */
#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/KQ4StateButton.h"
#include "ui/foundation/widgets/KQImageButton.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// Reports the clicks of the page's buttons.
class GalleryClicks final : public NSResponder {
 public:
  // Returning false for other action names tells the caller that nothing was handled here. The
  // sender is ignored, so "join" and "image" both report the same word.
  bool performAction(const std::string& action, const Id&) override {
    if (action != "galleryClicked:") return false;
    GalleryReport("clicked");
    return true;
  }
};

// The live, selected and disabled buttons all come from here with the same pictures and title key,
// so they differ only in the frame and state set on them afterwards.
std::shared_ptr<KQXImageButton> PictureButton(const std::string& key) {
  auto button = KQXImageButton::make(key, std::string("gallery_button_normal"));
  button->setImageNameWithPress(std::string("gallery_button_press"), std::string("gallery_button_hover"));
  button->setImageNameWithDisable(std::string("gallery_button_disable"));
  return button;
}

}  // namespace

// Picture buttons in their looks: live, selected and disabled, a state button, a
// four-picture button with a title too long for it, and an image button.
GalleryPage MakeImageButtonsPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 420, 160));
  page.window->setBackgroundColor(kq_rgbByHexString("FFFFFF"));
  auto root = page.window->contentView();
  // Static, so the responder outlives this function however the buttons hold their target; a page
  // built later reuses it.
  static const auto clicks = std::make_shared<GalleryClicks>();

  auto join = PictureButton("Gallery_Buttons_Join");
  join->setFrame(NSMakeRect(20, 100, 100, 36));
  join->setToolTip(NSString::from("Gallery_Buttons_Tip_Share"));
  join->setTarget(clicks);
  join->setAction("galleryClicked:");
  root->addSubview(join);
  page.namedViews.emplace_back("join", join);
  page.textViews.push_back(join->titleLab());

  auto selected = PictureButton("Gallery_Buttons_Join");
  selected->setFrame(NSMakeRect(140, 100, 100, 36));
  selected->setSelected(true);
  root->addSubview(selected);
  page.namedViews.emplace_back("selected", selected);

  auto disabled = PictureButton("Gallery_Buttons_Join");
  disabled->setFrame(NSMakeRect(260, 100, 100, 36));
  disabled->setDisable(true);
  root->addSubview(disabled);
  page.namedViews.emplace_back("disabled", disabled);

  auto state = KQImageStateButton::make(NSMakeRect(20, 40, 24, 24));
  state->setStateButtonType(2);
  state->addStateImage(NSImage::imageNamed("gallery_state_off"));
  state->addStateImage(NSImage::imageNamed("gallery_state_on"));
  state->addStateImage(NSImage::imageNamed("gallery_state_busy"));
  // The state is chosen last, when the three pictures it picks from have been added.
  state->setButtonState(2);
  root->addSubview(state);
  page.namedViews.emplace_back("state", state);

  auto four = KQ4StateButton::make(NSMakeRect(70, 36, 145, 32));
  four->setImages(NSImage::imageNamed("gallery_close_normal"), NSImage::imageNamed("gallery_close_hot"),
                  NSImage::imageNamed("gallery_close_press"), NSImage::imageNamed("gallery_close_disable"));
  four->setTitle("A title far too long for this button");
  root->addSubview(four);
  page.namedViews.emplace_back("fourstate", four);

  auto image = KQImageButton::make(NSMakeRect(240, 36, 32, 32));
  // The order of the pictures matters: normal, hot, press, disabled, the same as for the
  // four-picture button.
  image->setImage(NSImage::imageNamed("gallery_close_normal"), NSImage::imageNamed("gallery_close_hot"),
                  NSImage::imageNamed("gallery_close_press"), NSImage::imageNamed("gallery_close_disable"));
  image->setTarget(clicks);
  image->setAction("galleryClicked:");
  root->addSubview(image);
  page.namedViews.emplace_back("image", image);
  return page;
}
