/*
 * Works the shared mark-tool palette by pressing its real buttons and answering the pop-overs and
 * panels they bring up. Each subcommand reads its own arguments from one stream and reports
 * success as a bool. Only after success is the palette's state printed, so a failed command leaves
 * just its FAIL line.
 */
#include "tools/meetingui/MarkToolCommands.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/appkit/NSColorPanel.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/main_loop.h"
#include "tools/common/PrintLine.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/whiteboard/KQColorPopVC.h"
#include "ui/whiteboard/KQLineStylePopVC.h"
#include "ui/whiteboard/KQObjectTypePopovers.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

using Palette = KQMarkToolWhiteBoardCtrl;

// Scales each component from 0..1 to 0..255 and rounds: 0.5 gives 127.5, then 128, printed as 80.
// A null colour prints as 000000. The buffer fits six digits and the terminator, which relies on
// components staying within 0..1.
std::string Hex(const NSColorRef& color) {
  double c[4] = {0, 0, 0, 0};
  if (color) color->getComponents(c, 4);
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                int(std::lround(c[2] * 255)));
  return text;
}

// "wanted" is the palette's own show flag and "shown" is whether its window is visible, so the two
// can differ.
void State(Palette& p) {
  auto font = p.font();
  PrintLine("marktool type=%lld width=%lld style=%lld fill=%lld stroke=%s fillcolor=%s text=%s font=%s/%g tag=%lld "
            "wanted=%s shown=%s at=%g,%g",
            static_cast<long long>(p.objectType()), static_cast<long long>(p.lineWidth()),
            static_cast<long long>(p.lineStyle()), static_cast<long long>(p.fillMode()), Hex(p.strokeColor()).c_str(),
            Hex(p.fillColor()).c_str(), Hex(p.textColor()).c_str(), font ? font->fontName().c_str() : "-",
            font ? font->pointSize() : 0.0, static_cast<long long>(p.currentTag()), p.bShowMarkTool() ? "YES" : "NO",
            p.isWindowVisible() ? "YES" : "NO", p.window()->frame().origin.x, p.window()->frame().origin.y);
}

// The button of the view (or below it) with the action and, when given, the tag.
std::shared_ptr<NSButton> FindButton(const std::shared_ptr<NSView>& view, const std::string& action, long tag) {
  // Searches depth first and returns the first match in subview order. A negative tag matches on
  // the action alone.
  if (!view) return nullptr;
  if (auto button = std::dynamic_pointer_cast<NSButton>(view))
    if (button->action() == action && (tag < 0 || button->tag() == tag)) return button;
  for (const auto& sub : view->subviews())
    if (auto found = FindButton(sub, action, tag)) return found;
  return nullptr;
}

bool Click(const std::shared_ptr<NSViewController>& content, const std::string& action, long tag = -1) {
  auto button = content ? FindButton(content->view(), action, tag) : nullptr;
  if (!button) return false;
  button->performClick();
  return true;
}

// Packs tag and variant into one number, so tag 1002 with variant 3 would be 10023. Keys stay
// distinct while variants are single digits, which a new case has to respect. Null means the
// button has no such variant.
const char* VariantAction(long tag, long variant) {
  switch (tag * 10 + variant) {
    case Palette::kPen * 10 + 3: return "clickPencilBtn:";
    case Palette::kPen * 10 + 4: return "clickMarkerBtn:";
    case Palette::kLine * 10 + 1: return "clickBeeLineBtn:";
    case Palette::kLine * 10 + 2: return "clickArrowBtn:";
    case Palette::kShape * 10 + 5: return "clickRectangleBtn:";
    case Palette::kShape * 10 + 6: return "clickRoundRectBtn:";
    case Palette::kShape * 10 + 7: return "clickEllipseBtn:";
    default: return nullptr;
  }
}

bool Press(Palette& p, std::istringstream& in) {
  long tag = 0;
  if (!(in >> tag) || !p.button(tag)) return PrintLine("FAIL marktool press takes a tag of 1000 to 1013"), false;
  // The press comes before the choice is read, because the choice is then looked up in the
  // pop-over content that belongs to this button. Without a choice, the press alone is the whole
  // command.
  p.button(tag)->performClick();
  std::string choice;
  if (!(in >> choice)) return true;
  if (tag == Palette::kPen || tag == Palette::kLine || tag == Palette::kShape) {
    // A choice that is not a number becomes 0, which no case lists, so it ends in the FAIL line
    // below.
    const char* action = VariantAction(tag, std::atol(choice.c_str()));
    std::shared_ptr<NSViewController> content = tag == Palette::kPen    ? std::static_pointer_cast<NSViewController>(p.penPopVC)
                                                : tag == Palette::kLine ? std::static_pointer_cast<NSViewController>(p.linetypePopVC)
                                                                        : std::static_pointer_cast<NSViewController>(p.rectTypePopVC);
    if (!action || !Click(content, action)) return PrintLine("FAIL marktool press %ld: no variant %s", tag, choice.c_str()), false;
    return true;
  }
  long value = -1;
  const char* action = choice == "width" ? "clickLineWidthBtn:" : choice == "style" ? "clickLineStyleBtn:" : choice == "fill" ? "clickFillModeBtn:" : nullptr;
  // The tests run left to right, so nothing in the pop-over is clicked until the button, the word
  // and the number have all been accepted. The number is matched against the tag of the choice's
  // button.
  if (tag != Palette::kLineSettings || !action || !(in >> value) || !Click(p.lineStylePopVC, action, value))
    return PrintLine("FAIL marktool press %ld: no choice %s", tag, choice.c_str()), false;
  return true;
}

bool Colour(Palette& p, std::istringstream& in) {
  // With no second word the extraction leaves target as it was, which is how stroke becomes the
  // default.
  std::string hex, target = "stroke";
  in >> hex >> target;
  // Checked before any button is pressed, so a malformed colour leaves the palette untouched.
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return PrintLine("FAIL marktool color takes RRGGBB [stroke|fill|text]"), false;
  if (target == "text") {
    p.button(Palette::kFont)->performClick();
  } else if (target == "stroke" || target == "fill") {
    p.button(Palette::kColors)->performClick();
    if (!Click(p.colorPopVC, target == "stroke" ? "selectStrokeColor:" : "selectFillColor:"))
      return PrintLine("FAIL marktool color: no colour pop-over"), false;
  } else {
    return PrintLine("FAIL marktool color takes RRGGBB [stroke|fill|text]"), false;
  }
  // The colour panel is shared by all three targets; the button pressed above decides which of
  // them receives the colour.
  auto panel = NSColorPanel::sharedColorPanel();
  panel->chooseColor(kq_rgbByHexString(hex));
  panel->close();
  // Asks whether the font panel exists first, since fetching the shared one would create it just
  // to be closed.
  if (NSFontPanel::sharedFontPanelExists()) NSFontPanel::sharedFontPanel()->close();
  return true;
}

bool Picture(Palette& p, std::istringstream& in) {
  std::string path;
  // Reads to the end of the line, so the path may contain spaces.
  std::getline(in >> std::ws, path);
  if (path.empty()) return PrintLine("FAIL marktool picture takes a path"), false;
  p.button(Palette::kPicture)->performClick();
  auto panel = NSOpenPanel::shownPanel();
  if (!panel) return PrintLine("FAIL marktool picture: no file panel"), false;
  if (!panel->chooseFile(path)) return PrintLine("FAIL marktool picture: the panel refused %s", path.c_str()), false;
  // Lets work queued by the file choice finish before the picture's name is read.
  platform::ProcessMainLoop().RunUntilIdle();
  PrintLine("marktool picture %s", p.pictureName().c_str());
  return true;
}

}  // namespace

bool MarkToolCommand(const std::string& verb, const std::string& rest) {
  if (verb != "marktool") return false;
  auto palette = KQMarkToolWhiteBoardCtrl::shareInstance();
  std::istringstream in(rest);
  std::string sub;
  in >> sub;
  bool ran = false;
  if (sub == "press") ran = Press(*palette, in);
  else if (sub == "color") ran = Colour(*palette, in);
  else if (sub == "picture") ran = Picture(*palette, in);
  else if (sub == "state") ran = true;
  else PrintLine("FAIL marktool takes press, color, picture or state");
  if (ran) State(*palette);
  return true;
}

}  // namespace meetingui
