// A disabled text field as a person meets it: its text and placeholder are drawn in the
// disabled grey of the stand-in's controls, a press puts no caret in it, it cannot be
// made first responder, disabling it while it is edited ends the editing, and a disabled
// combo box's arrow opens no list.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <memory>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSComboBox.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"

namespace {

struct FieldInWindow {
  FieldInWindow() {
    window->makeKeyAndOrderFront();
    window->contentView()->setWantsLayer(true);
    window->contentView()->layer().backgroundColor = NSColor::whiteColor();
    field->setFont(NSFont::systemFontOfSize(16));
    window->contentView()->addSubview(field);
  }
  void Press(NSPoint at) {
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
  }
  // The darkest channel value of the field's pixels: 0 for black text, 255 for none.
  int Darkest() {
    cairo_surface_t* s = Renderer::renderWindow(*window);
    cairo_surface_flush(s);
    int darkest = 255;
    for (int y = 200 - 50; y < 200 - 20; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      for (int x = 20; x < 220; ++x)
        for (int shift : {0, 8, 16}) darkest = std::min(darkest, int((row[x] >> shift) & 0xFF));
    }
    cairo_surface_destroy(s);
    return darkest;
  }
  std::shared_ptr<NSWindow> window = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskBorderless);
  std::shared_ptr<NSTextField> field = NSTextField::make(NSMakeRect(20, 20, 200, 30));
};

TEST(TextFieldEnabled, ADisabledFieldDrawsItsTextAndPlaceholderInTheDisabledGrey) {
  const int grey = int(NSTextField::kDisabledGrey * 255);
  const struct {
    const char* text;
    const char* placeholder;
  } cases[] = {{"Server 10.0.0.1", ""}, {"", "Address"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FieldInWindow f;
    f.field->setStringValue(c.text);
    f.field->setPlaceholderString(c.placeholder);
    f.field->setTextColor(NSColor::blackColor());
    const int enabled = f.Darkest();
    f.field->setEnabled(false);
    const int disabled = f.Darkest();
    if (*c.text) {
      EXPECT_LT(enabled, 40) << "black text while enabled";
    }
    EXPECT_GE(disabled, grey - 2) << "nothing darker than the disabled grey";
    EXPECT_LE(disabled, grey + 40) << "the text still shows";
  }
}

TEST(TextFieldEnabled, ADisabledFieldTakesNoPressNoFocusAndEndsItsEditing) {
  FieldInWindow f;
  f.field->setStringValue("abc");
  ASSERT_TRUE(f.window->makeFirstResponder(f.field));
  ASSERT_TRUE(f.field->currentEditor());
  f.field->setEnabled(false);
  EXPECT_FALSE(f.field->currentEditor()) << "disabling ends the editing";
  EXPECT_FALSE(f.field->acceptsFirstResponder());
  f.Press({60, 35});
  EXPECT_FALSE(f.field->currentEditor()) << "a press puts no caret in it";
  EXPECT_EQ(f.field->stringValue(), "abc");
  f.field->setEnabled(true);
  f.Press({60, 35});
  EXPECT_TRUE(f.field->currentEditor());
}

TEST(TextFieldEnabled, ADisabledComboBoxsArrowOpensNoList) {
  FieldInWindow f;
  auto box = NSComboBox::make(NSMakeRect(20, 100, 160, 24));
  box->addItemWithObjectValue("Ann");
  f.window->contentView()->addSubview(box);
  box->setEnabled(false);
  f.Press({175, 112});
  EXPECT_FALSE(box->isPoppedUp());
  box->setEnabled(true);
  f.Press({175, 112});
  EXPECT_TRUE(box->isPoppedUp());
  box->dismissPopUp();
}

}  // namespace
