/*
 * Drives the split page's detail pane from two tab buttons, of which at most one is selected. A
 * press arrives by name in performAction and goes through Select, which moves the highlight, puts
 * the list in the pane and then tells it that it appears, which starts its load. When a list
 * change is announced and the selected list holds nothing, the observers put the empty notice in
 * its place. The buttons' selected state ties these paths together: it stops repeated presses and
 * decides whose notice may show.
 */
#include "ui/home/files/BLFileViewController.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/files/KQMyFileViewController.h"
#include "ui/home/files/KQShareFileViewController.h"

namespace {

// Derives the state pictures from the base name: "tabbtn_file" gives "tabbtn_file_focus" and
// "tabbtn_file_hot". The action is a plain string, so it has to match a name that performAction
// compares with.
std::shared_ptr<KQXImageButton> MakeTabButton(const std::string& titleKey, const std::string& image, bool bold,
                                              const std::shared_ptr<NSResponder>& target, const std::string& action) {
  auto button = KQXImageButton::make(titleKey, image);
  button->setImageNameWithPress(image + "_focus", image + "_hot");
  button->titleLab()->setFont(bold ? NSFont::boldSystemFontOfSize(12) : NSFont::systemFontOfSize(12));
  button->setTextCenterXOffset(10);
  button->setTextWidth(100);
  button->setTextSelectedColor(kq_rgbByHexString("378DEE"), kq_rgbByHexString("727787"));
  button->setTarget(target);
  button->setAction(action);
  return button;
}

// A list that never got a data source counts as empty too.
bool IsEmpty(const std::shared_ptr<NSMutableArray>& list) { return !list || list->count() == 0; }

}  // namespace

void BLFileViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString("F4F5F6"));
  // The buttons are built once; a repeated call would otherwise add a second pair over the first.
  if (m_myFileBtn) return;
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_myFileBtn = MakeTabButton("main_myFile", "tabbtn_file", true, self, "myFileBtnAction");
  m_shareFileBtn = MakeTabButton("main_shareFile", "tabbtn_share", false, self, "shareFileBtnAction");
  root->addSubview(m_myFileBtn);
  root->addSubview(m_shareFileBtn);
  ConstraintMaker::make(m_myFileBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(root);
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.height().equalToConstant(50);
  });
  // Hangs on the first button, so that one sets the geometry of both: 0 to 50 points from the top,
  // then 50 to 100.
  ConstraintMaker::make(m_shareFileBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(m_myFileBtn, NSLayoutAttribute::kBottom);
    make.left().equalTo(m_myFileBtn);
    make.right().equalTo(m_myFileBtn);
    make.height().equalTo(m_myFileBtn);
  });
}

void BLFileViewController::setupNotifi() {
  std::weak_ptr<BLFileViewController> weak = std::static_pointer_cast<BLFileViewController>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kBLNetFileListChangeNotifi, nullptr, [weak](const NSNotification&) {
    auto self = weak.lock();
    // A late reply of the list not chosen leaves the chosen one shown.
    if (self && self->m_myFileBtn && self->m_myFileBtn->isSelected() && IsEmpty(self->myFileVC()->dataSource()))
      self->showDefNilDetailTips("FileListEmpty");
  });
  bl_addNotificationWithName(shared_from_this(), kBLNetShareFileListChangeNotifi, nullptr, [weak](const NSNotification&) {
    auto self = weak.lock();
    if (self && self->m_shareFileBtn && self->m_shareFileBtn->isSelected() &&
        IsEmpty(self->shareFileVC()->dataSource()))
      self->showDefNilDetailTips("ShareFileListEmpty");
  });
}

// Reads m_myFileBtn unchecked, so setupUI must have run. With the shared list selected, the else
// branch switches back to my files.
void BLFileViewController::viewWillAppear() {
  BLViewController::viewWillAppear();
  auto split = splitVC();
  // The list shown again reloads, as on every appearance.
  if (m_myFileBtn->isSelected() && split && split->detailItem() && split->detailItem()->viewController() == m_myFileVC)
    m_myFileVC->viewWillAppear();
  else
    myFileBtnAction();
}

// Made on first use and kept, so switching tabs returns to the same controller with the entries it
// last loaded.
std::shared_ptr<KQMyFileViewController> BLFileViewController::myFileVC() {
  if (!m_myFileVC) m_myFileVC = BLViewController::create<KQMyFileViewController>();
  return m_myFileVC;
}

std::shared_ptr<KQShareFileViewController> BLFileViewController::shareFileVC() {
  if (!m_shareFileVC) m_shareFileVC = BLViewController::create<KQShareFileViewController>();
  return m_shareFileVC;
}

void BLFileViewController::Select(const std::shared_ptr<KQXImageButton>& chosen,
                                  const std::shared_ptr<KQXImageButton>& other,
                                  const std::shared_ptr<BLViewController>& list) {
  if (!chosen || chosen->isSelected()) return;
  other->setSelected(false);
  chosen->setSelected(true);
  auto split = splitVC();
  // Outside a split page the highlight still moves, but no list is shown or loaded.
  if (!split) return;
  // Shown before it loads, so an empty notice brought by the load replaces the list and isn't
  // covered by it.
  split->showDetailVC(list);
  // A pane of the split page appears with it: the list reloads.
  list->viewWillAppear();
  list->viewDidAppear();
}

void BLFileViewController::myFileBtnAction() { Select(m_myFileBtn, m_shareFileBtn, myFileVC()); }
void BLFileViewController::shareFileBtnAction() { Select(m_shareFileBtn, m_myFileBtn, shareFileVC()); }

void BLFileViewController::showDefNilDetailTips(const std::string& key) {
  auto split = splitVC();
  if (!split) return;
  auto empty = nilDetailVC();
  empty->setTitle(key, NSImage::imageNamed("list_empty"));
  split->showDetailVC(empty);
}

// True tells the caller that the action was handled here; other names are left to the base class.
bool BLFileViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "myFileBtnAction") myFileBtnAction();
  else if (action == "shareFileBtnAction") shareFileBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}
