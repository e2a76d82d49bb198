// One frame of the meeting toolbar: the gallery's toolbar page and 50 BLButtons (which
// lay themselves out again on every draw) laid out and drawn on the headless backend
// with Pango text, against the 16.7 ms budget of a frame at 60 Hz. Beside it, the
// buttons' constraint system solved cold by our layout solver and by Kiwi's Cassowary
// solver (python3-kiwisolver) in the same run. Prints both.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"

void GalleryReport(const std::string&) {}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kButtons = 50, kFrames = 200, kSolves = 200;
constexpr double kFrameBudgetMs = 1000.0 / 60;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A window of 50 buttons, 10 x 5, each with an icon and a title at the left margin,
// their constraints made (as after a first draw).
std::shared_ptr<NSWindow> ButtonWindow() {
  auto window = NSWindow::make(NSMakeRect(0, 0, 1000, 200));
  const auto icon = NSImage::imageNamed("gallery_check");
  for (int i = 0; i < kButtons; ++i) {
    auto button = BLButton::make();
    button->setFrame(NSMakeRect(100.0 * (i % 10), 40.0 * (i / 10), 96, 36));
    button->setTitle(NSString::from(i % 2 ? "Gallery_Toolbar_Share" : "Gallery_Toolbar_Translate"), icon);
    button->setBtnType(i % 3 == 0 ? 20 : i % 3 == 1 ? 4 : 2);
    window->contentView()->addSubview(button);
  }
  return window;
}

// The constraints of every view below `root`, as Kiwi statements over the variables of
// each view (its frame in its superview, y down); a superview named by a constraint of
// its subview stands for its own bounds.
struct KiwiExport {
  std::map<const NSView*, int> ids;
  std::ostringstream body;
  int constraints = 0, skipped = 0;

  int Id(const NSView* v) {
    auto [at, added] = ids.emplace(v, int(ids.size()));
    if (added) {
      const NSSize s = v->intrinsicContentSize();
      const NSRect f = v->frame();
      body << "  v.append(vars(s, " << (s.width >= 0 ? s.width : f.size.width) << ", "
           << (s.height >= 0 ? s.height : f.size.height) << "))\n";
    }
    return at->second;
  }
  static std::string Term(NSLayoutAttribute a, const std::string& x, bool inner, const NSView* v) {
    if (inner) {
      const NSSize s = v->bounds().size;
      switch (a) {
        case NSLayoutAttribute::kLeft: case NSLayoutAttribute::kTop: return "0";
        case NSLayoutAttribute::kRight: case NSLayoutAttribute::kWidth: return std::to_string(s.width);
        case NSLayoutAttribute::kBottom: case NSLayoutAttribute::kHeight: return std::to_string(s.height);
        case NSLayoutAttribute::kCenterX: return std::to_string(s.width / 2);
        case NSLayoutAttribute::kCenterY: return std::to_string(s.height / 2);
        default: return "0";
      }
    }
    switch (a) {
      case NSLayoutAttribute::kLeft: return x + "[0]";
      case NSLayoutAttribute::kTop: return x + "[1]";
      case NSLayoutAttribute::kWidth: return x + "[2]";
      case NSLayoutAttribute::kHeight: return x + "[3]";
      case NSLayoutAttribute::kRight: return "(" + x + "[0] + " + x + "[2])";
      case NSLayoutAttribute::kBottom: return "(" + x + "[1] + " + x + "[3])";
      case NSLayoutAttribute::kCenterX: return "(" + x + "[0] + " + x + "[2] * 0.5)";
      case NSLayoutAttribute::kCenterY: return "(" + x + "[1] + " + x + "[3] * 0.5)";
      default: return "0";
    }
  }
  void Add(const NSLayoutConstraint& c) {
    auto first = c.firstItem();
    auto second = c.secondItem();
    if (!first) return;
    const bool secondIsParent = second && second == first->superview();
    if (second && !secondIsParent && second->superview() != first->superview()) {
      ++skipped;
      return;
    }
    const std::string lhs = Term(c.firstAttribute(), "v[" + std::to_string(Id(first.get())) + "]", false, first.get());
    std::string rhs = std::to_string(c.constant);
    if (second && c.secondAttribute() != NSLayoutAttribute::kNone)
      rhs = Term(c.secondAttribute(), secondIsParent ? "" : "v[" + std::to_string(Id(second.get())) + "]", secondIsParent,
                 second.get()) + " * " + std::to_string(c.multiplier()) + " + " + rhs;
    const char* op = c.relation() == NSLayoutRelation::kEqual ? "==" : c.relation() == NSLayoutRelation::kLessThanOrEqual ? "<=" : ">=";
    const std::string strength = c.priority >= NSLayoutPriorityRequired ? "kiwisolver.strength.required"
                                                                         : "kiwisolver.strength.create(0, " + std::to_string(c.priority) + ", 0)";
    body << "  s.addConstraint((" << lhs << " " << op << " " << rhs << ") | " << strength << ")\n";
    ++constraints;
  }
  void Walk(const NSView& view) {
    for (const auto& c : view.constraints()) Add(*c);
    for (const auto& sub : view.subviews()) Walk(*sub);
  }
};

}  // namespace

int main() {
  NSRunLoop::useVirtualClock();
  KQCommonString::instance().onLanguage("en");

  // Frames: the toolbar page and the button window, each laid out and drawn.
  GalleryPage toolbar = MakeToolbarPage();
  auto buttons = ButtonWindow();
  for (int i = 0; i < 5; ++i) {
    cairo_surface_destroy(Renderer::renderWindow(*toolbar.window));
    cairo_surface_destroy(Renderer::renderWindow(*buttons));
  }
  double total = 0, worst = 0;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = Clock::now();
    cairo_surface_destroy(Renderer::renderWindow(*toolbar.window));
    cairo_surface_destroy(Renderer::renderWindow(*buttons));
    const double ms = Ms(start);
    total += ms;
    worst = std::max(worst, ms);
  }
  const double mean = total / kFrames;
  std::printf("frame (toolbar page + %d BLButtons, layout and draw): %.2f ms mean, %.2f ms worst of %d; budget %.1f ms: %s\n",
              kButtons, mean, worst, kFrames, kFrameBudgetMs, mean <= kFrameBudgetMs ? "within" : "OVER");

  // Cold solves of the buttons' constraints: ours on fresh windows, Kiwi on the same system.
  double ours = 0;
  for (int i = 0; i < kSolves; ++i) {
    auto window = ButtonWindow();
    const auto start = Clock::now();
    window->contentView()->layoutSubtreeIfNeeded();
    ours += Ms(start);
  }
  ours /= kSolves;
  KiwiExport kiwi;
  kiwi.Walk(*buttons->contentView());
  char folder[] = "/tmp/toolbarbench-XXXXXX";  // a folder of our own, not a guessable file
  if (!mkdtemp(folder)) return 1;
  const std::string script = std::string(folder) + "/kiwi.py";
  {
    std::ofstream py(script);
    py << "import time, kiwisolver\n"
          "def vars(s, w, h):\n"
          "  x = [kiwisolver.Variable() for _ in range(4)]\n"
          "  s.addConstraint((x[2] == w) | kiwisolver.strength.create(0, 0, 0.001))\n"
          "  s.addConstraint((x[3] == h) | kiwisolver.strength.create(0, 0, 0.001))\n"
          "  s.addConstraint((x[0] == 0) | kiwisolver.strength.create(0, 0, 0.00001))\n"
          "  s.addConstraint((x[1] == 0) | kiwisolver.strength.create(0, 0, 0.00001))\n"
          "  return x\n"
          "def solve():\n"
          "  s = kiwisolver.Solver()\n"
          "  v = []\n"
       << kiwi.body.str()
       << "  s.updateVariables()\n"
          "solve()\n"
          "n = " << kSolves << "\n"
          "t = time.perf_counter()\n"
          "for _ in range(n): solve()\n"
          "print((time.perf_counter() - t) / n * 1e3)\n";
  }
  FILE* pipe = popen(("/usr/bin/python3 " + script + " 2>&1").c_str(), "r");
  double peer = -1;
  char line[256] = {};
  if (pipe && std::fgets(line, sizeof line, pipe)) peer = std::atof(line);
  if (pipe) pclose(pipe);
  std::remove(script.c_str());
  rmdir(folder);
  if (peer <= 0) {
    std::fprintf(stderr, "kiwisolver did not run: %s\n", line);
    return 1;
  }
  std::printf("cold solve of %d constraints of %d buttons (%d skipped): ours %.3f ms, kiwisolver %.3f ms "
              "(Python building the same system); ratio (ours / kiwisolver) %.2f\n",
              kiwi.constraints, kButtons, kiwi.skipped, ours, peer, ours / peer);
  return 0;
}
