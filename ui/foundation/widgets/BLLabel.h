#pragma once
// The labels and the plain root view of the client.
// KQLabel: single-line, left-aligned, truncated at the end. BLLabel: centred, 12 point,
// "#42424A", lets clicks through to the views behind it, and shows its whole text as a
// tool tip when, after drawing, the text is more than one point wider than the label
// and exactly as high. Both take a text key in setText and re-text themselves after
// every change of language. KQView swallows clicks on its background and keeps one
// tracking area (entry and exit while the window is key) over what it last drew.
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"

// setText of both labels: a valid key (not nil, "", "<null>" or "(null)") binds the
// label's text to that key's text in the current language; another leaves it as it is.
void kq_bindLabelText(const std::shared_ptr<NSTextField>& label, const std::shared_ptr<NSString>& key);

class KQLabel final : public NSTextField {
 public:
  static std::shared_ptr<KQLabel> make(NSRect frame = {});
  explicit KQLabel(NSRect frame = {});
  void setText(const std::shared_ptr<NSString>& key);
};

class BLLabel final : public NSTextField {
 public:
  static std::shared_ptr<BLLabel> make(NSRect frame = {});
  explicit BLLabel(NSRect frame = {});
  void setText(const std::shared_ptr<NSString>& key);
  std::string text() const { return stringValue(); }
  std::string sizeFitText() const { return stringValue(); }
  void setSizeFitText(const std::shared_ptr<NSString>& key);
  double stringHeight() const;
  NSSize stringSize() const;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseUp(const NSEvent&) override {}

 private:
  bool m_setUpDone = false;
  void setUp();
};

class KQView final : public NSView {
 public:
  static std::shared_ptr<KQView> make(NSRect frame = {}) { return std::make_shared<KQView>(frame); }
  using NSView::NSView;
  void mouseDown(const NSEvent&) override {}
  void mouseUp(const NSEvent&) override {}
  void addCustomTrackingArea(NSRect rect);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

 private:
  std::shared_ptr<NSTrackingArea> m_customArea;
};
