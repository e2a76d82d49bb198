#pragma once
// The list row of the base library: paints its own background for the normal, hovered
// (only in the key window) and selected looks, optionally with a rounded border, and,
// unless several selections are allowed, keeps one selected row per list (the list's
// lastTableRowView). The platform's selection highlight never shows.
// It watches mouse-exited events with a local monitor for as long as it lives.
// Make them through create<T>(); main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"

class BLImageView;
class BLTableBoxView;
class BLTableCellView;

class BLTableRowView : public NSTableRowView {
 public:
  template <class T = BLTableRowView>
  static std::shared_ptr<T> create() {
    auto row = std::make_shared<T>();
    row->setUp();
    return row;
  }
  ~BLTableRowView() override;
  virtual void setUp();

  // The enclosing list (not owned: the list owns its rows), found on first read.
  std::shared_ptr<BLTableBoxView> tableBoxView();
  // The row's cell: the first subview that is a BLTableCellView.
  std::shared_ptr<BLTableCellView> tableCellView();

  bool enableSelect() const { return m_enableSelect; }
  void setEnableSelect(bool enable) { m_enableSelect = enable; }
  bool mutableSelect() const { return m_mutableSelect; }
  // YES also switches enableSelect on.
  void setMutableSelect(bool mutableSelect);
  bool isBkgdBorder() const { return m_isBkgdBorder; }
  void setIsBkgdBorder(bool border);
  float bkgdRadius() const { return m_bkgdRadius; }
  // Also switches the border on.
  void setBkgdRadius(float radius);
  bool bl_selected() const { return m_blSelected; }
  void setBl_selected(bool selected);
  bool isMouseEntered() const { return m_isMouseEntered; }
  const NSColorRef& bkgdColor() const { return m_bkgdColor; }
  void setBkgdColor(NSColorRef color);
  const NSColorRef& selectedBkgdColor() const { return m_selectedBkgdColor; }
  void setSelectedBkgdColor(NSColorRef color) { m_selectedBkgdColor = std::move(color); }
  const NSColorRef& tipsBkgdColor() const { return m_tipsBkgdColor; }
  void setTipsBkgdColor(NSColorRef color) { m_tipsBkgdColor = std::move(color); }
  std::shared_ptr<BLImageView> bkgdImageView();

  void bl_mouseExited();
  void setSelected(bool selected) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void drawSelectionInRect(cairo_t* cr, NSRect dirtyRect) override;
  // A press selects nothing; the second of a double click reaches the table's double action.
  void mouseDown(const NSEvent& event) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

 private:
  void ApplyBorder(const NSColorRef& color);

  std::weak_ptr<BLTableBoxView> m_tableBoxView;
  std::weak_ptr<BLTableCellView> m_tableCellView;
  bool m_enableSelect = false;
  bool m_mutableSelect = false;
  bool m_isBkgdBorder = false;
  float m_bkgdRadius = 5;
  bool m_blSelected = false;
  bool m_isMouseEntered = false;
  NSColorRef m_bkgdColor, m_selectedBkgdColor, m_tipsBkgdColor;
  std::shared_ptr<BLImageView> m_bkgdImageView;
  Id m_exitMonitor;
};
