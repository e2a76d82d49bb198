#pragma once
// A small pop-up menu: a borderless window, 170 points wide, whose flipped menu view
// holds the rows (KQMenuRow) top down, 30 points apart, with "d2d5dc" separators 30.5
// points apart. Each showing lays the rows out again, replacing the separators, row
// tracking rectangles and click monitor of the showing before; the monitor closes the
// menu on a press in any other window and passes the press on. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindowController.h"
#include "ui/foundation/widgets/KQMenuCell.h"

class KQMenuController final : public NSWindowController {
 public:
  static constexpr double kWidth = 170;
  static constexpr double kRowPitch = 30;
  static constexpr double kSeparatorPitch = 30.5;
  static std::shared_ptr<KQMenuController> make();
  KQMenuController() = default;
  ~KQMenuController() override;

  const std::vector<std::shared_ptr<KQMenuRow>>& menuCells() const { return m_menuCells; }
  std::shared_ptr<NSView> menuView() const { return m_menuView.lock(); }
  const Id& eventMonitor() const { return m_eventMonitor; }

  // Changes take effect at the next showWindow.
  void addMenuItem(const std::shared_ptr<KQMenuRow>& row);
  void delMenuItem(const std::shared_ptr<KQMenuRow>& row);
  void delAllMenuItem() { m_menuCells.clear(); }

  void showWindow(const Id& sender) override;
  void windowWillClose();
  void setWindowFrame();
  void initMenuView();
  void drawHalvingLine(NSRect rect);
  // Row i takes title i, when there is a title for every row.
  void languageChanged(const std::vector<std::string>& titles);

 protected:
  // The window the interface file "KQMenuController" describes, built in code.
  void loadWindow() override;

 private:
  void RemoveMonitor();
  void ClearLayout();

  std::vector<std::shared_ptr<KQMenuRow>> m_menuCells;
  std::weak_ptr<NSView> m_menuView;
  Id m_eventMonitor;
  std::shared_ptr<NSWindowDelegate> m_windowDelegate;
  std::vector<std::shared_ptr<NSView>> m_separators;
  std::vector<std::pair<std::weak_ptr<NSView>, std::weak_ptr<NSTrackingArea>>> m_rowAreas;
};
