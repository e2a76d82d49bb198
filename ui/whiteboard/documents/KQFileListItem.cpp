/*
 * Lays out a document row's icon and name and runs the in-place rename. beginRename opens the
 * field, the first edit installs a mouse monitor, each change is cut to the length limit, and the
 * end of editing hands the new name to textRename and locks the field again. The monitor is wanted
 * only while an edit runs, so both controlTextDidEndEditing and the destructor remove it.
 */
#include "ui/whiteboard/documents/KQFileListItem.h"

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/TextLengthLimit.h"

namespace {

// Half-open on both axes: for a field at x 38 and 150 wide, x 187 is inside and 188 is outside.
bool Inside(NSPoint p, NSRect r) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}

}  // namespace

std::shared_ptr<KQFileListItem> KQFileListItem::initWithFrame(NSRect frame) {
  auto item = std::make_shared<KQFileListItem>(frame);
  // Build calls shared_from_this() for the field's delegate, which works only once make_shared
  // owns the item, so it can't run in the constructor.
  item->Build();
  return item;
}

KQFileListItem::~KQFileListItem() { RemoveMonitor(); }

void KQFileListItem::Build() {
  imageView = NSImageView::make(NSMakeRect(10, 11, 18, 18));
  addSubview(imageView);
  textField = NSTextField::make(NSMakeRect(38, 10, 150, 18));
  textField->setBordered(false);
  textField->setBezeled(false);
  textField->setEditable(false);
  textField->setSelectable(false);
  textField->setLineBreakMode(NSLineBreakMode::kByTruncatingTail);
  // The light appearance's control colour.
  textField->setBackgroundColor(NSColor::whiteColor());
  textField->setFont(NSFont::systemFontOfSize(12));
  textField->setTextColor(hexStringToColor("3a4554"));
  textField->setDelegate(std::static_pointer_cast<KQFileListItem>(shared_from_this()));
  addSubview(textField);
}

void KQFileListItem::beginRename() {
  textField->setEditable(true);
  textField->setSelectable(true);
  if (auto w = window()) w->makeFirstResponder(textField);
}

void KQFileListItem::controlTextDidBeginEditing(const NSNotification&) {
  RemoveMonitor();
  // With a strong capture the monitor could keep the item alive, and the destructor that removes
  // it would never run.
  std::weak_ptr<KQFileListItem> weak = std::static_pointer_cast<KQFileListItem>(shared_from_this());
  eventMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown,
      [weak](const std::shared_ptr<NSEvent>& event) {
        auto self = weak.lock();
        if (!self || !event) return event;
        const NSPoint at = self->convertPointFromView(event->locationInWindow(), nullptr);
        if (event->window() != self->window() || !Inside(at, self->textField->frame())) {
          self->textField->setEditable(false);
          self->textField->setSelectable(false);
          // The field editor gives the text back; its end reaches controlTextDidEndEditing.
          if (auto w = self->window(); w && self->textField->currentEditor()) w->makeFirstResponder(nullptr);
        }
        // The press is passed on, so the click that ends a rename also reaches what it hit.
        return event;
      });
}

void KQFileListItem::controlTextDidChange(const NSNotification&) {
  // Cut by composed characters: an emoji or an accented letter at the end goes whole.
  const NSString& text = textField->string();
  // keep is in UTF-16 units, count in composed characters: 29 letters, a two-unit emoji and one
  // more letter give count 31 and keep 31, so the emoji stays whole and the last letter goes.
  size_t count = 0, keep = 0;
  text.enumerateComposedCharacterSequences([&](NSRange range) {
    if (++count <= kMaxNameLength) keep = range.location + range.length;
  });
  if (count > kMaxNameLength) textField->setStringValue(NSString::fromUTF16(text.utf16().substr(0, keep))->utf8());
}

void KQFileListItem::controlTextDidEndEditing(const NSNotification&) {
  const std::string text = textField->stringValue();
  if (text.empty()) {
    textField->setStringValue(docName);
  } else if (textRename) {
    // Moved out and cleared before the call, so one rename reports once even if the callback ends
    // editing again.
    auto rename = std::move(textRename);
    textRename = nullptr;
    docName = text;
    rename(text);
  }
  textField->setEditable(false);
  textField->setSelectable(false);
  RemoveMonitor();
}

void KQFileListItem::RemoveMonitor() {
  if (!eventMonitor) return;
  NSEvent::removeMonitor(eventMonitor);
  eventMonitor.reset();
}
