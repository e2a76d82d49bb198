/*
 * Works as a two-state switch: isPause tells whether the recording is paused, and the pause button
 * shows what its next press will do. Presses arrive at performAction as action names and go on to
 * pauseRecord or stopRecord, which update the state and the look and run the owner's blocks.
 * setItemImages and setText supply the pictures and tips that showPauseLook swaps, so they belong
 * before the first press.
 */
#include "ui/dataarea/KQRecordingToolItem.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSFont.h"

namespace {

constexpr double kTimeHeight = 18, kButtonHeight = 35, kSide = 10, kGap = 1;

std::shared_ptr<NSButton> makeButton(const char* action) {
  auto button = NSButton::make();
  button->setBordered(false);
  button->setImageScaling(NSImageScaling::kAxesIndependently);
  // The alternate image shows while pressed.
  button->cell()->setHighlightsBy(NSContentsCellMask);
  button->setAction(action);
  return button;
}

// A block may be unset, and calling an empty std::function throws.
void run(const std::function<void()>& block) {
  if (block) block();
}

}  // namespace

std::shared_ptr<KQRecordingToolItem> KQRecordingToolItem::make(NSRect frame) {
  auto item = std::make_shared<KQRecordingToolItem>(frame);
  // Done after construction because initRecordBtns calls shared_from_this(), which throws while no
  // shared_ptr owns the item yet.
  item->initRecordBtns();
  return item;
}

KQRecordingToolItem::KQRecordingToolItem(NSRect frame) : NSView(frame) {}

std::shared_ptr<NSView> KQRecordingToolItem::view() {
  return std::static_pointer_cast<NSView>(NSObject::shared_from_this());
}

void KQRecordingToolItem::initRecordBtns() {
  isPause = false;
  m_timePerform = NSTextField::make();
  m_timePerform->setAlignment(NSTextAlignment::kCenter);
  m_timePerform->setTextColor(NSColor::whiteColor());
  m_timePerform->setFont(NSFont::systemFontOfSize(13));
  m_timePerform->setBordered(false);
  m_timePerform->setEditable(false);
  m_timePerform->setDrawsBackground(false);
  m_timePerform->setBackgroundColor(NSColor::clearColor());
  pauseBtn = makeButton("pauseRecord");
  stopBtn = makeButton("stopRecord");
  auto self = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  for (const auto& button : {pauseBtn, stopBtn}) {
    button->setTarget(self);
    addSubview(button);
  }
  addSubview(m_timePerform);
  layOut(frame().size.width);
}

// Splits the width left by the two sides and the gap between the buttons. For a width of 70 that
// is (70 - 20 - 1) / 2 = 24.5 each: pause spans x 10 to 34.5, stop 35.5 to 60, both from y 18 to
// 53 above the time's strip of 18.
void KQRecordingToolItem::layOut(double W) {
  // An item constructed without make() has no buttons to place.
  if (!pauseBtn) return;
  const double pause = (W - 2 * kSide - kGap) / 2;
  m_timePerform->setFrame(NSMakeRect(0, 0, W, kTimeHeight));
  pauseBtn->setFrame(NSMakeRect(kSide, kTimeHeight, pause, kButtonHeight));
  stopBtn->setFrame(NSMakeRect(kSide + pause + kGap, kTimeHeight, pause, kButtonHeight));
}

void KQRecordingToolItem::setFrame(NSRect frame) {
  // Compared before NSView::setFrame replaces the old frame. A change of height or origin needs no
  // new layout, since the subviews' places depend on the width alone.
  const bool resized = frame.size.width != this->frame().size.width;
  NSView::setFrame(frame);
  if (resized) layOut(frame.size.width);
}

void KQRecordingToolItem::setItemImages(const std::shared_ptr<NSImage>& pause, const std::shared_ptr<NSImage>& restore,
                                        const std::shared_ptr<NSImage>& stop, const std::shared_ptr<NSImage>& hotPause,
                                        const std::shared_ptr<NSImage>& hotRestore,
                                        const std::shared_ptr<NSImage>& hotStop) {
  pauseImg = pause;
  restoreImg = restore;
  stopImg = stop;
  pauseImgHot = hotPause;
  restoreImgHot = hotRestore;
  stopImgHot = hotStop;
  // The pause and stop pairs show from the start; the restore pair waits for showPauseLook(false).
  pauseBtn->setImage(pauseImg);
  pauseBtn->setAlternateImage(pauseImgHot);
  stopBtn->setImage(stopImg);
  stopBtn->setAlternateImage(stopImgHot);
}

void KQRecordingToolItem::setText(const std::string& pause, const std::string& stop, const std::string& restore) {
  toolTipPause = pause;
  toolTipStop = stop;
  toolTipRestore = restore;
  pauseBtn->setToolTip(toolTipPause);
  stopBtn->setToolTip(toolTipStop);
}

void KQRecordingToolItem::setBackgroundColor(const NSColorRef& color) {
  setWantsLayer(true);
  layer().backgroundColor = color;
  setNeedsDisplay();
}

void KQRecordingToolItem::showPauseLook(bool pause) {
  pauseBtn->setImage(pause ? pauseImg : restoreImg);
  pauseBtn->setAlternateImage(pause ? pauseImgHot : restoreImgHot);
  pauseBtn->setToolTip(pause ? toolTipPause : toolTipRestore);
}

void KQRecordingToolItem::pauseRecord() {
  // No event: pressed from code, as a single click.
  const NSEvent* event = NSApplication::shared()->currentEvent();
  if (event && event->clickCount() != 1) return;
  // The old state picks both the look and the block. While recording, wasPaused is false: isPause
  // becomes true, the button takes the resume look and pauseBlk runs. The block comes last, so it
  // finds the new state, and a stopRecord it makes is not overwritten afterwards.
  const bool wasPaused = isPause;
  isPause = !isPause;
  showPauseLook(wasPaused);
  run(wasPaused ? restoreBlk : pauseBlk);
}

void KQRecordingToolItem::stopRecord() {
  // The block runs while isPause still tells how the recording stood; the reset after it readies
  // the button for the next recording.
  run(stopBlk);
  isPause = false;
  showPauseLook(true);
}

// The empty body ends the press here; the inherited handler would pass it up the responder chain.
void KQRecordingToolItem::mouseDown(const NSEvent&) {}

// The names must match those given to makeButton, or a press falls through to NSView.
bool KQRecordingToolItem::performAction(const std::string& action, const Id& sender) {
  if (action == "pauseRecord") return pauseRecord(), true;
  if (action == "stopRecord") return stopRecord(), true;
  return NSView::performAction(action, sender);
}
