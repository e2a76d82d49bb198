#pragma once
// The list cell of the base library: optional parts (labels, icon, check button, two
// hover buttons, background, separator), each made on first read and placed by
// constraints against the parts that exist at that moment, so the order in which a
// subclass first reads them shapes the layout. It re-texts itself on a language change
// and, on every draw, gives its row view the selected look of its model.
// Subclasses fill the hooks; make them through create<T>(). Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"
#include "ui/foundation/models/BLDBModel.h"

class BLButton;
class BLImageView;
class BLLabel;
class BLLineView;
class BLSelecteButton;
class BLTableBoxView;
class BLTableRowView;

class BLTableCellView : public NSTableCellView {
 public:
  template <class T = BLTableCellView>
  static std::shared_ptr<T> create() {
    auto cell = std::make_shared<T>();
    cell->init();
    return cell;
  }

  // Hooks, empty here.
  virtual void setUp() {}
  virtual void setupText() {}
  // The row's selection changed (only while listenCellTap is on).
  virtual void bl_setSelected(bool) {}
  // The check button was used.
  virtual void selecteBtnAction(const Id&) {}

  std::shared_ptr<BLLabel> textLabel();
  std::shared_ptr<BLLabel> subTextLabel();
  std::shared_ptr<BLLabel> detailTextLabel();
  std::shared_ptr<BLSelecteButton> selecteBtn();
  std::shared_ptr<BLImageView> icoImageView();
  std::shared_ptr<BLImageView> bkgdImageView();
  std::shared_ptr<BLButton> hoverBtn1();
  std::shared_ptr<BLButton> hoverBtn2();
  std::shared_ptr<BLLineView> lineView();

  bool needLine() const { return m_needLine; }
  // YES makes the line; NO takes an existing one away.
  void setNeedLine(bool need);
  bool listenCellTap() const { return m_listenCellTap; }
  void setListenCellTap(bool listen) { m_listenCellTap = listen; }
  const std::shared_ptr<BLDBModel>& cellModel() const { return m_cellModel; }
  void setCellModel(std::shared_ptr<BLDBModel> model) { m_cellModel = std::move(model); }

  // The row view it sits in; nil outside one.
  std::shared_ptr<BLTableRowView> tableRowView();
  std::shared_ptr<BLTableBoxView> tableBoxView();

  // Gives the row view the model's selected look when it shows the other one.
  void layoutUI();
  void mouseHover();
  void mouseHoverExited();
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

 protected:
  void init();

 private:
  std::shared_ptr<NSView> Self() { return std::static_pointer_cast<NSView>(shared_from_this()); }

  std::shared_ptr<BLLabel> m_textLabel, m_subTextLabel, m_detailTextLabel;
  std::shared_ptr<BLSelecteButton> m_selecteBtn;
  std::shared_ptr<BLImageView> m_icoImageView, m_bkgdImageView;
  std::shared_ptr<BLButton> m_hoverBtn1, m_hoverBtn2;
  std::shared_ptr<BLLineView> m_lineView;
  bool m_needLine = false;
  bool m_listenCellTap = false;
  std::shared_ptr<BLDBModel> m_cellModel;
  // Neither is owned: the row holds the cell, the box holds the row.
  std::weak_ptr<NSView> m_tableRowView;
  std::weak_ptr<BLTableBoxView> m_tableBoxView;
};
