/*
 * Shows captions in a label centred in a borderless clear window and rewrites that label on each
 * notice. The first window() call loads the window, and windowDidLoad then runs setupUI, which
 * makes subtitleLab; the other steps rely on that order.
 */
#include "ui/dataarea/KQSubtitleWindowController.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<KQSubtitleWindowController> KQSubtitleWindowController::make() {
  return std::make_shared<KQSubtitleWindowController>();
}

KQSubtitleWindowController::~KQSubtitleWindowController() { UiLogLine("KQSubtitleWindowController dealloc"); }

void KQSubtitleWindowController::loadWindow() {
  setWindow(NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless));
}

void KQSubtitleWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  setupUI();
  window()->center();
}

void KQSubtitleWindowController::setupUI() {
  auto shown = window();
  // Both settings are needed: a clear background on a window still marked opaque would not show
  // what lies behind it.
  shown->setOpaque(false);
  shown->setBackgroundColor(NSColor::clearColor());
  shown->setMovableByWindowBackground(true);
  auto label = KQLabel::make();
  label->setAlignment(NSTextAlignment::kCenter);
  // Presses on the text move the window as the background does.
  setBl_userInteractionDisenabled(*label, true);
  label->setTextColor(NSColor::whiteColor());
  label->setFont(NSFont::boldSystemFontOfSize(50));
  label->setStringValue("来个字幕");
  auto content = shown->contentView();
  content->addSubview(label);
  // Pins the centre and no size, so the label can grow and shrink with its text and stay in the
  // middle.
  ConstraintMaker::make(label, [&](ConstraintMaker& make) {
    make.centerX().equalTo(content);
    make.centerY().equalTo(content);
  });
  subtitleLab = label;
}

void KQSubtitleWindowController::OnMeetingCharNotify(int64_t, int64_t, const std::shared_ptr<NSString>& content, int64_t,
                                                     const NSColorRef& fontColor, int64_t) {
  // Called for its effect: a caption may come before the first showing, and subtitleLab is null
  // until the window has loaded.
  window();
  // A null content clears the caption, while a null colour keeps the one before.
  subtitleLab->setStringValue(content ? content->utf8() : "");
  if (fontColor) subtitleLab->setTextColor(fontColor);
  // Lays out at once, so the new text is centred by its own width.
  window()->contentView()->layoutSubtreeIfNeeded();
}
