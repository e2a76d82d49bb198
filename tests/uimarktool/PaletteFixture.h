#pragma once
// The one mark-tool palette of the process, headless on the virtual clock in a home of
// the test's own: its buttons pressed as a member presses them, the pop-overs' buttons
// clicked inside their views, and what it calls back counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/TempHome.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/whiteboard/KQColorPopVC.h"
#include "ui/whiteboard/KQLineStylePopVC.h"
#include "ui/whiteboard/KQObjectTypePopovers.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"

namespace marktool_test {

inline void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

// A component of the colour: 0 red ... 3 alpha.
inline double Component(const NSColorRef& color, int index) {
  double c[4] = {0, 0, 0, 0};
  color->getComponents(c, 4);
  return c[index];
}

inline std::string Text(const std::string& key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

// The button of the view (or below it) with this action and tag.
inline std::shared_ptr<NSButton> FindButton(const std::shared_ptr<NSView>& view, const std::string& action, long tag = -1) {
  if (!view) return nullptr;
  if (auto button = std::dynamic_pointer_cast<NSButton>(view))
    if (button->action() == action && (tag < 0 || button->tag() == tag)) return button;
  for (const auto& sub : view->subviews())
    if (auto found = FindButton(sub, action, tag)) return found;
  return nullptr;
}

class PaletteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    TextSystem::useFixedMetrics();
    palette = KQMarkToolWhiteBoardCtrl::shareInstance();
    palette->setResetWBGraphicsBlock([this] { calls.push_back("reset"); });
    palette->setMarkToolWindowBlock([this] { calls.push_back("toggle"); });
    palette->setAddPictureObjectBlock([this](const std::string& path, const std::string& guid) {
      pictures.push_back(path + " " + guid);
    });
  }

  void TearDown() override {
    for (auto* popover : {&palette->penPopover, &palette->linetypePopover, &palette->rectTypePopover,
                          &palette->lineStylePopover, &palette->colorPopover})
      if (*popover) (*popover)->close();
    if (NSFontPanel::sharedFontPanelExists()) NSFontPanel::sharedFontPanel()->close();
    if (palette->Panel_SelectPic && palette->Panel_SelectPic->isVisible()) palette->Panel_SelectPic->cancel();
    palette->setResetWBGraphicsBlock(nullptr);
    palette->setMarkToolWindowBlock(nullptr);
    palette->setAddPictureObjectBlock(nullptr);
    Pump();
    TextSystem::usePango();
  }

 public:
  void Press(long tag) {
    palette->button(tag)->performClick();
    Pump();
  }

  // A button of a pop-over's content, clicked as the member clicks it.
  static void Click(const std::shared_ptr<NSViewController>& content, const std::string& action, long tag = -1) {
    auto button = FindButton(content->view(), action, tag);
    ASSERT_TRUE(button) << action << " " << tag;
    button->performClick();
    Pump();
  }

  testsupport::TempHome home;
  std::shared_ptr<KQMarkToolWhiteBoardCtrl> palette;
  std::vector<std::string> calls;
  std::vector<std::string> pictures;
};

}  // namespace marktool_test
