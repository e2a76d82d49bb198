/*
 * Keeps one contacts column for the whole page: it is made at the first request, and the master
 * pane, the call record accessor and viewWillAppear all work on that same object.
 */
#include "ui/home/contacts/KQContactSplitViewController.h"

#include "platform/appkit/NSImage.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/home/contacts/BLContactsViewController.h"
#include "ui/home/lists/KQCallRecordListViewController.h"

std::shared_ptr<BLContactsViewController> KQContactSplitViewController::contactsVC() {
  if (!m_contactsVC) m_contactsVC = BLViewController::create<BLContactsViewController>();
  return m_contactsVC;
}

std::shared_ptr<KQCallRecordListViewController> KQContactSplitViewController::callRecordListVC() {
  return contactsVC()->callRecoredVC();
}

void KQContactSplitViewController::viewDidLoad() {
  BLSplitViewController::viewDidLoad();
  // The panes take the split view's size when added: lay it out first.
  view()->layoutSubtreeIfNeeded();
  auto master = contactsVC();
  // The empty page comes from the column itself, so both panes depend on the column existing
  // first.
  auto empty = master->nilDetailVC();
  empty->setTitle("contacts_rightTips", NSImage::imageNamed("contacts_null"));
  setMasterVC(master, empty);
}

void KQContactSplitViewController::viewWillAppear() {
  BLSplitViewController::viewWillAppear();
  // Passed on by hand; if the column does not exist yet, this call makes it.
  contactsVC()->viewWillAppear();
}
