// The data-area toolbars over a light tab area: every tool view full (left) and
// reduced (right), the whiteboard view also without its colour button alone (303).
// Panels are named "panelN"; the live page reports "toolbar N ACTION" for each press.
#include "platform/main_loop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/dataarea/base/KQWhiteBoardToolView.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// The width is two toolbars and three margins, 2 * 410 + 3 * 20 = 880, so a change to either of
// those means changing it too. A row of 60 leaves a gap of 20 between toolbars 40 high.
constexpr double kPageWidth = 880, kRowHeight = 60, kToolbarWidth = 410, kToolbarHeight = 40, kPageMargin = 20;

// Reports what one toolbar's buttons tell their host.
class GalleryToolbarHost final : public NSObject, public KQDataAreaToolBarDelegate {
 public:
  // The number is kept as text because it is only ever joined into report lines; it counts from 1,
  // as the panel names do.
  explicit GalleryToolbarHost(int n) : m_n(std::to_string(n)) {}
  void stopShareBtnAction() override { GalleryReport("toolbar " + m_n + " stop"); }
  void switchBtnAction() override { GalleryReport("toolbar " + m_n + " switch"); }
  void markBtnAction(bool selected) override { GalleryReport("toolbar " + m_n + (selected ? " mark on" : " mark off")); }
  // The position passed by the colour and scale buttons is dropped, since no menu is opened here.
  void colorMenuBtnAction(double) override { GalleryReport("toolbar " + m_n + " colour"); }
  void windowScaleBtnAction(double) override { GalleryReport("toolbar " + m_n + " scale"); }
  void fixedBtnAction(bool fixed) override { GalleryReport("toolbar " + m_n + (fixed ? " fixed on" : " fixed off")); }

 private:
  std::string m_n;
};

// The flags say what is shown, so they are negated when handed to the setters that hide buttons.
struct Panel {
  uint64_t type;
  bool stop, colour;  // shown
};

}  // namespace

GalleryPage MakeDataToolbarsPage() {
  GalleryPage page;
  // Order sets the place: even indexes go to the left column and odd ones to the right, so each
  // full entry must be followed by its reduced one. The ninth stands alone on the left.
  const Panel panels[] = {{KQDataAreaToolBar::kTypeWhiteBoard, true, true},    {KQDataAreaToolBar::kTypeWhiteBoard, false, false},
                          {KQDataAreaToolBar::kTypeDesktopShare, true, false}, {KQDataAreaToolBar::kTypeDesktopShare, false, false},
                          {KQDataAreaToolBar::kTypeMediaShare, true, false},   {KQDataAreaToolBar::kTypeMediaShare, false, false},
                          {KQDataAreaToolBar::kTypeVote, true, false},         {KQDataAreaToolBar::kTypeVote, false, false},
                          {KQDataAreaToolBar::kTypeWhiteBoard, true, false}};
  // Rounds up so that an odd last panel gets its own row: nine panels give (9 + 1) / 2 = 5 rows
  // and a height of 5 * 60 + 20 = 320.
  const int rows = (static_cast<int>(std::size(panels)) + 1) / 2;
  const double height = rows * kRowHeight + kPageMargin;
  page.window = NSWindow::make(NSMakeRect(40, 40, kPageWidth, height));
  page.window->setTitle("Data-area toolbars");
  auto area = page.window->contentView();
  setBl_backgroundColor(*area, kq_rgbByHexString("E3E7F1"));
  std::vector<std::shared_ptr<KQDataAreaToolBar>> toolbars;
  int n = 0;
  for (const Panel& p : panels) {
    // Taken while n still counts from 0; the increment further down turns it into the panel's
    // number.
    const int row = n / 2, column = n % 2;
    auto toolbar = KQDataAreaToolBar::init();
    // With five rows, y runs from 320 - 60 = 260 for row 0 down to 320 - 300 = 20 for row 4.
    toolbar->setFrame(NSMakeRect(kPageMargin + column * (kToolbarWidth + kPageMargin), height - (row + 1) * kRowHeight,
                                 kToolbarWidth, kToolbarHeight));
    area->addSubview(toolbar);
    // The page's owners share the host, so it outlives this loop whether or not the toolbar keeps
    // its delegate alive.
    auto host = std::make_shared<GalleryToolbarHost>(++n);
    page.owners.push_back(std::static_pointer_cast<NSObject>(host));
    toolbar->setDelegate(host);
    toolbar->setWbCount(3);
    toolbar->setToolbarType(p.type);
    toolbar->setScaleTitle("100%");
    toolbars.push_back(toolbar);
  }
  // The deferred installs.
  platform::ProcessMainLoop().RunUntilIdle();
  // A second pass, because the tool views are read only after the main loop has run. It walks the
  // toolbars in the order they were made, so panels[n++] finds the matching entry and n then
  // equals the host's number.
  n = 0;
  for (const auto& toolbar : toolbars) {
    const Panel& p = panels[n++];
    auto view = toolbar->toolView();
    // Without a room the gallery's user holds no right: show what a sharer sees.
    view->setStopShareBtnHidden(!p.stop);
    // The cast is null for the other kinds of tool view, so their colour flag has no effect.
    if (auto board = std::dynamic_pointer_cast<KQWhiteBoardToolView>(view)) board->setColorBtnHidden(!p.colour);
    toolbar->layoutSubtreeIfNeeded();
    page.namedViews.emplace_back("panel" + std::to_string(n), view);
    page.textViews.push_back(view->switchBtn->titleLab());
    // The stop button's title is listed only when the button is showing, so this must come after
    // the hiding above.
    if (!view->stopShareBtn->isHidden()) page.textViews.push_back(view->stopShareBtn->titleLab());
  }
  return page;
}
