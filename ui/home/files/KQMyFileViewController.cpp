/*
 * Adds sharing to the recording list. A press on share runs the share window modally, and
 * kNotificationFileShareFinish leads to shareFinished, which ends that run. m_shareWindow marks
 * the running share and is empty again afterwards.
 */
#include "ui/home/files/KQMyFileViewController.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/home/files/KQShareRecordFileWindowController.h"

KQMyFileViewController::~KQMyFileViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void KQMyFileViewController::viewDidLoad() {
  KQRecordFileListViewController::viewDidLoad();
  addObservers();
}

void KQMyFileViewController::addObservers() {
  std::weak_ptr<KQMyFileViewController> weak = std::static_pointer_cast<KQMyFileViewController>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kNotificationFileShareFinish, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->shareFinished();
  });
}

std::shared_ptr<KQShareRecordFileWindowController> KQMyFileViewController::shareWindow() {
  if (!m_shareWindow) m_shareWindow = std::make_shared<KQShareRecordFileWindowController>();
  return m_shareWindow;
}

void KQMyFileViewController::didClickedShareButton(FileCollectionViewItem& item) {
  auto entry = entryOfItem(item);
  if (!entry) return;
  // Held here: the end of the share drops the member while the modal run is on the stack.
  auto window = shareWindow();
  // Name and id go in before showKQWindow, because the modal run holds this method until the share
  // is over.
  window->setFileName(entry->rescTitle->utf8());
  window->setRescID(entry->rescId);
  window->showKQWindow();
}

void KQMyFileViewController::shareFinished() {
  // Emptying the member first means that a further finish notification during the closing finds no
  // window and returns; the local keeps the window alive until the end.
  auto window = std::move(m_shareWindow);
  if (!window) return;
  // Stopped first, so the session ends with this code rather than the closing window's.
  window->finishShare(NSApplication::kModalResponseStop);
  // A window that is already closed isn't closed a second time.
  if (window->isWindowLoaded() && window->window()->isVisible()) window->closeWindow();
}
