// The five picture-button classes, read back through their pictures' pixels where a
// look is concerned. The artwork is the gallery's: one flat colour per look.
#include <gtest/gtest.h>

#include "WindowPixel.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/KQ4StateButton.h"
#include "ui/foundation/widgets/KQImageButton.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/widgets/KQXImageButton.h"

namespace {

constexpr uint32_t kNormal = 0x1E6FD9, kHover = 0x3D8AF7, kPress = 0x174EA6, kDisable = 0x9AA0A6;

std::shared_ptr<NSEvent> ButtonMouse(NSEventType type, double x, double y, const std::shared_ptr<NSWindow>& w) {
  return NSEvent::mouseEvent(type, {x, y}, 0, 1, w);
}

void SwitchLanguage(const std::string& code) {
  KQCommonString::instance().onLanguage(code);
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
}

class ClickSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "clicked:") return false;
    ++clicks;
    senders.push_back(sender);
    return true;
  }
  int clicks = 0;
  std::vector<Id> senders;
};

class CountingButton final : public KQXImageButton {
 public:
  using KQXImageButton::KQXImageButton;
  void mouseEntered(const NSEvent& e) override {
    ++entered;
    KQXImageButton::mouseEntered(e);
  }
  int entered = 0;
};

// A window of 100 x 52 with an 80 x 32 button at (10, 10) showing the gallery artwork;
// its centre is pixel (50, 26).
struct ButtonFixture {
  ButtonFixture() {
    KQCommonString::instance().onLanguage("en");
    window = NSWindow::make(NSMakeRect(0, 0, 100, 52));
    button = KQXImageButton::make("", std::string("gallery_button_normal"));
    button->setFrame(NSMakeRect(10, 10, 80, 32));
    button->setImageNameWithPress(std::string("gallery_button_press"), std::string("gallery_button_hover"));
    window->contentView()->addSubview(button);
  }
  uint32_t look() { return uitest::WindowPixel(*window, 50, 26); }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQXImageButton> button;
};

}  // namespace

TEST(XImageButtonTest, EachLookShowsItsPicture) {
  ButtonFixture f;
  const auto e = ButtonMouse(NSEventType::kMouseMoved, 50, 26, f.window);
  struct Step {
    const char* what;
    std::function<void(KQXImageButton&)> act;
    uint32_t colour;
    double alpha;
  } steps[] = {
      {"at rest", [](KQXImageButton&) {}, kNormal, 1},
      {"hovered", [&](KQXImageButton& b) { b.mouseEntered(*e); }, kHover, 1},
      {"pressed", [&](KQXImageButton& b) { b.mouseDown(*e); }, kPress, 1},
      {"released inside", [&](KQXImageButton& b) { b.mouseUp(*e); }, kHover, 1},
      {"left", [&](KQXImageButton& b) { b.mouseExited(*e); }, kNormal, 1},
      {"disabled without a picture", [](KQXImageButton& b) { b.setDisable(true); }, kNormal, 0.3},
      {"pressed while disabled", [&](KQXImageButton& b) { b.mouseDown(*e); }, kNormal, 0.3},
      {"enabled", [](KQXImageButton& b) { b.setDisable(false); }, kNormal, 1},
      {"disabled with a picture",
       [](KQXImageButton& b) {
         b.setImageNameWithDisable(std::string("gallery_button_disable"));
         b.setDisable(true);
       },
       kDisable, 1},
      {"enabled again", [](KQXImageButton& b) { b.setDisable(false); }, kNormal, 1},
      {"selected", [](KQXImageButton& b) { b.setSelected(true); }, kPress, 1},
      {"selected twice", [](KQXImageButton& b) { b.setSelected(true); }, kPress, 1},
      {"hovered while selected", [&](KQXImageButton& b) { b.mouseEntered(*e); }, kPress, 1},
      {"pressed while selected", [&](KQXImageButton& b) { b.mouseDown(*e); }, kNormal, 1},
      {"released while selected", [&](KQXImageButton& b) { b.mouseUp(*e); }, kPress, 1},
      {"deselected", [](KQXImageButton& b) { b.setSelected(false); }, kNormal, 1},
  };
  for (const auto& step : steps) {
    step.act(*f.button);
    EXPECT_EQ(f.button->alphaValue(), step.alpha) << step.what;
    if (step.alpha == 1) {
      EXPECT_EQ(f.look(), step.colour) << step.what;
    }
  }
  EXPECT_EQ(f.button->normalImageName(), std::string("gallery_button_normal"));
  EXPECT_EQ(f.button->pressImageName(), std::string("gallery_button_press"));
}

TEST(XImageButtonTest, ADisabledButtonWithoutPictureIsFadedAndIgnoresClicks) {
  ButtonFixture f;
  auto sink = std::make_shared<ClickSink>();
  f.button->setTarget(sink);
  f.button->setAction("clicked:");
  f.button->setDisable(true);
  // Over the white window background, 0.3 of the normal picture.
  const uint32_t faded = f.look();
  const int blue = int(faded & 0xFF);
  EXPECT_NEAR(blue, int(0.3 * 0xD9 + 0.7 * 0xED), 2);
  f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseDown, 50, 26, f.window));
  f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseUp, 50, 26, f.window));
  EXPECT_EQ(sink->clicks, 0);
}

TEST(XImageButtonTest, TheActionReachesItsTargetWithANilSenderWhereverTheMouseIsReleased) {
  ButtonFixture f;
  auto sink = std::make_shared<ClickSink>();
  f.button->setTarget(sink);
  f.button->setAction("clicked:");
  for (double upX : {50.0, 300.0}) {
    f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseDown, 50, 26, f.window));
    EXPECT_TRUE(f.button->isPress());
    f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseUp, upX, 26, f.window));
    EXPECT_FALSE(f.button->isPress());
  }
  ASSERT_EQ(sink->clicks, 2);
  EXPECT_EQ(sink->senders, (std::vector<Id>{nullptr, nullptr}));
  // A target that does not perform the action gets nothing, and nothing breaks.
  f.button->setAction("unknown:");
  f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseDown, 50, 26, f.window));
  f.window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseUp, 50, 26, f.window));
  EXPECT_EQ(sink->clicks, 2);
}

TEST(XImageButtonTest, AButtonMadeWithoutAPictureNameShowsNone) {
  auto button = KQXImageButton::make();
  const auto e = NSEvent::mouseEvent(NSEventType::kMouseMoved, {1, 1}, 0, 0, nullptr);
  EXPECT_FALSE(button->normalImageName());
  button->mouseEntered(*e);
  button->mouseExited(*e);
  EXPECT_FALSE(button->backgroundImageView()->image());
  button->mouseDown(*e);
  button->mouseUp(*e);
  EXPECT_FALSE(button->backgroundImageView()->image());
}

TEST(XImageButtonTest, RedrawsKeepOneTrackingAreaAndOneHoverGivesOneEntry) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 52));
  auto button = std::make_shared<CountingButton>();
  button->setupUIWithTitle("", std::string("gallery_button_normal"));
  button->setFrame(NSMakeRect(10, 10, 80, 32));
  window->contentView()->addSubview(button);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 32);
  cairo_t* cr = cairo_create(surface);
  for (int i = 0; i < 10000; ++i) button->drawRect(cr, button->bounds());
  EXPECT_EQ(button->trackingAreas().size(), 1u);
  // A pass over another rectangle moves the area there.
  button->drawRect(cr, NSMakeRect(0, 0, 40, 32));
  ASSERT_EQ(button->trackingAreas().size(), 1u);
  EXPECT_EQ(button->trackingAreas()[0]->rect(), NSMakeRect(0, 0, 40, 32));
  button->drawRect(cr, button->bounds());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  window->sendEvent(*ButtonMouse(NSEventType::kMouseMoved, 5, 5, window));
  window->sendEvent(*ButtonMouse(NSEventType::kMouseMoved, 50, 26, window));
  EXPECT_EQ(button->entered, 1);
  EXPECT_TRUE(button->isEntered());
}

TEST(XImageButtonTest, ALaterToolTipKeyReplacesTheEarlierOne) {
  KQCommonString::instance().onLanguage("en");
  auto button = KQXImageButton::make("", std::string("gallery_button_normal"));
  auto& centre = NSNotificationCenter::defaultCenter();
  const size_t before = centre.registrationCount(button.get());
  button->setToolTip(NSString::from("Gallery_Buttons_Tip_Share"));
  EXPECT_EQ(button->toolTip(), "Share the screen");
  button->setToolTip(NSString::from("Gallery_Buttons_Tip_Leave"));
  EXPECT_EQ(button->toolTip(), "Leave the meeting");
  for (int i = 0; i < 50; ++i) button->setToolTip(NSString::from("Gallery_Buttons_Tip_Leave"));
  EXPECT_EQ(centre.registrationCount(button.get()), before + 1);
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(button->toolTip(), "离开会议");
  SwitchLanguage("en");
  button->setToolTip(nullptr);
  EXPECT_EQ(button->toolTip(), "");
  // A removed tip stays removed across a language change, and a new key comes back.
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(button->toolTip(), "");
  button->setToolTip(NSString::from("Gallery_Buttons_Tip_Share"));
  EXPECT_EQ(button->toolTip(), "共享屏幕") << "after nil";
  SwitchLanguage("en");
  EXPECT_EQ(centre.registrationCount(button.get()), before + 1);
}

TEST(ImageStateButtonTest, StatesPickTheirPicturesAndFallBack) {
  auto button = KQImageStateButton::make(NSMakeRect(0, 0, 24, 24));
  auto a = NSImage::imageNamed("gallery_state_off"), b = NSImage::imageNamed("gallery_state_on");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(button->setButtonState(2), -1);  // no pictures yet
  EXPECT_EQ(button->addStateImage(nullptr), -1);
  button->setStateButtonType(2);
  EXPECT_EQ(button->addStateImage(a), 2);
  EXPECT_EQ(button->addStateImage(b), 3);
  EXPECT_EQ(button->imgs(), (std::vector<NSImageRef>{a, a, b}));
  struct Case {
    long state;
    long returns;
    NSImageRef shows;
    bool enabled;
    long now;
  } cases[] = {{2, 1, b, true, 2}, {5, 2, a, true, 1}, {-1, 1, a, false, 0}, {1, 0, a, true, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(button->setButtonState(c.state), c.returns) << c.state;
    EXPECT_EQ(button->btnCell()->img(), c.shows) << c.state;
    EXPECT_EQ(button->btnCell()->isEnabled(), c.enabled) << c.state;
    EXPECT_EQ(button->int_State(), c.now) << c.state;
  }
  // A state past the pictures keeps the picture shown rather than read past the list.
  button->setStateButtonType(4);
  EXPECT_EQ(button->setButtonState(4), 1);
  EXPECT_EQ(button->btnCell()->img(), a);
}

TEST(ImageStateButtonTest, EnteringShowsTheTipOfTheState) {
  KQCommonString::instance().onLanguage("en");
  auto button = KQImageStateButton::make(NSMakeRect(0, 0, 24, 24));
  button->setStateButtonType(2);
  button->addStateImage(NSImage::imageNamed("gallery_state_on"));
  button->addStateImage(NSImage::imageNamed("gallery_state_busy"));
  button->setDisableTip("");
  button->setDisableTip("Gallery_State_Off");
  button->setStateToolTip("Gallery_State_On");
  EXPECT_EQ(button->toolTips(), (std::vector<std::string>{"Gallery_State_Off", "Gallery_State_On"}));
  const auto e = NSEvent::mouseEvent(NSEventType::kMouseEntered, {1, 1}, 0, 0, nullptr);
  struct Case {
    long state;
    const char* tip;
  } cases[] = {{1, "Available"}, {0, "Unavailable"}, {2, "Unavailable"}};
  for (const auto& c : cases) {
    button->setButtonState(c.state);
    button->mouseEntered(*e);
    EXPECT_EQ(button->toolTip(), c.tip) << c.state;
  }
}

TEST(FourStateButtonTest, LongTitlesAreShortenedToTheRoomWithAnEllipsis) {
  // Fixed metrics: 6 points a character at 12 points, "..." is 18.
  struct Case {
    double width;
    std::string title;
    std::string shown;
  } cases[] = {
      {145, std::string(16, 'a'), std::string(16, 'a')},           // 96 fits in 100
      {145, std::string(20, 'b'), std::string(14, 'b') + "..."},   // 84 + 18 = 102 is the first to reach 100
      {145, "ccccccccccccccccc" "d", std::string(14, 'c') + "..."},
      {40, "x", "..."},                                            // no room at all
  };
  for (const auto& c : cases) {
    auto button = KQ4StateButton::make(NSMakeRect(0, 0, c.width, 20));
    button->setTitle(c.title);
    EXPECT_EQ(button->title(), c.shown) << c.title;
    EXPECT_EQ(button->realTitle(), c.title);
    EXPECT_EQ(button->toolTip(), c.title);
  }
  // Prefixes end between characters, never inside a surrogate pair.
  std::string faces = "a";
  for (int i = 0; i < 30; ++i) faces += "\U0001F600";
  auto wide = KQ4StateButton::make(NSMakeRect(0, 0, 145, 20));
  wide->setTitle(faces);
  const auto shown = NSString::from(wide->title());
  ASSERT_TRUE(shown->hasPrefix("a"));
  EXPECT_LT(shown->length(), NSString::from(faces)->length());
  EXPECT_EQ((shown->length() - 1 - 3) % 2, 0u) << wide->title();
  EXPECT_FALSE(shown->containsString("\uFFFD"));
  auto narrow = KQ4StateButton::make(NSMakeRect(0, 0, 40, 20));
  narrow->setTitle("first");
  narrow->setTitle("");
  EXPECT_EQ(narrow->title(), "...");
  EXPECT_EQ(narrow->realTitle(), "");
}

TEST(FourStateButtonTest, TheBezelShowsThePictureOfTheLook) {
  auto button = KQ4StateButton::make(NSMakeRect(0, 0, 16, 16));
  NSImageRef img[4];
  const char* names[] = {"gallery_close_normal", "gallery_close_hot", "gallery_close_press", "gallery_close_disable"};
  for (int i = 0; i < 4; ++i) img[i] = NSImage::imageNamed(names[i]);
  button->setImages(img[0], img[1], img[2], img[3]);
  const auto e = NSEvent::mouseEvent(NSEventType::kMouseEntered, {1, 1}, 0, 0, nullptr);
  const auto& cell = *button->stateCell();
  EXPECT_EQ(cell.currentImage(), img[0]);
  button->mouseEntered(*e);
  EXPECT_EQ(cell.currentImage(), img[1]);
  button->highlight(true);
  EXPECT_EQ(cell.currentImage(), img[2]);
  button->setEnabled(false);
  EXPECT_EQ(cell.currentImage(), img[3]);
  button->setEnabled(true);
  button->highlight(false);
  button->mouseExited(*e);
  EXPECT_EQ(cell.currentImage(), img[0]);
}

TEST(ImageButtonTest, PressedFiresAndReturnsToNormalEvenWhenDisabled) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 40, 40));
  auto button = KQImageButton::make(NSMakeRect(0, 0, 40, 40));
  window->contentView()->addSubview(button);
  auto sink = std::make_shared<ClickSink>();
  button->setTarget(sink);
  button->setAction("clicked:");
  auto normal = NSImage::imageNamed("gallery_close_normal"), press = NSImage::imageNamed("gallery_close_press"),
       disable = NSImage::imageNamed("gallery_close_disable");
  button->setImage(normal, nullptr, press, disable);
  button->setState(2);
  EXPECT_EQ(sink->clicks, 1);
  EXPECT_EQ(sink->senders.back(), button);
  EXPECT_EQ(button->state(), 0);
  EXPECT_EQ(button->image(), normal);
  button->setBEnable(false);
  EXPECT_EQ(button->image(), disable);
  int handled = 0;
  button->setMouseDownHandle([&](const NSEvent&) { ++handled; });
  window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseDown, 20, 20, window));
  window->sendEvent(*ButtonMouse(NSEventType::kLeftMouseUp, 20, 20, window));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(sink->clicks, 2);
  EXPECT_EQ(button->state(), 0);
  // A nil picture keeps the one stored.
  button->setImage(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(button->img_Press(), press);
}
