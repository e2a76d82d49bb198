#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"

#include <algorithm>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/KQMenuCell.h"
#include "ui/foundation/widgets/KQTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/DataAreaServices.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/documents/KQFileModel.h"

namespace {

constexpr uint16_t kFolder = 0, kDocument = 2, kRootFolder = 4;
constexpr NSSize kViewSize{240, 400};

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::string Utf8(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : std::string(); }

std::shared_ptr<KQWndMainFrameCtrl> Frame() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

bool LocalUser(RoomUserInfoObj* user) {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data && data->userMgr && data->userMgr->getLocalUser(user);
}

std::shared_ptr<FileItemsModel> NodeOf(const Id& item) { return std::dynamic_pointer_cast<FileItemsModel>(item); }

// The right is read again when a rename or delete is sent: the sheet or the edit may
// have stayed open while the chair or the presenter passed to someone else.
bool LocalMayEdit() {
  RoomUserInfoObj local;
  return LocalUser(&local) && KQDocumentsViewCtrl::mayEditDocuments(local.bDataState, local.bUserRight);
}

}  // namespace

std::shared_ptr<KQDocumentsViewCtrl> KQDocumentsViewCtrl::make(std::unique_ptr<FileManagerAdaptor> fileManager) {
  auto ctrl = std::make_shared<KQDocumentsViewCtrl>();
  ctrl->m_fileManager = fileManager ? std::move(fileManager) : std::make_unique<FileManagerAdaptor>();
  ctrl->initMenuController();
  ctrl->initFileListModel();
  return ctrl;
}

void KQDocumentsViewCtrl::install() {
  MeetingServices::setFileModel(&KQFileModel::shared());
  MeetingServices::setDocumentsViewCtrlMaker([] { return KQDocumentsViewCtrl::make(); });
}

KQDocumentsViewCtrl::~KQDocumentsViewCtrl() {
  if (m_menuCtr && m_menuCtr->isWindowLoaded()) m_menuCtr->window()->close();
  ReleaseTree();
}

// A server's list may loop (a folder inside its own child), and the nodes hold their
// children: the links are cut before the nodes are let go, or a loop would keep them.
void KQDocumentsViewCtrl::ReleaseTree() {
  for (const auto& node : m_fileListModel) node->childNodes.clear();
  if (m_rootItem) m_rootItem->childNodes.clear();
}

// The view ----------------------------------------------------------------------------------

void KQDocumentsViewCtrl::loadView() {
  auto root = NSView::make(NSMakeRect(0, 0, kViewSize.width, kViewSize.height));
  auto scroll = NSScrollView::make(root->bounds());
  scroll->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  m_outline = KQOutlineView::make(scroll->bounds());
  m_outline->setAutoresizingMask(NSViewWidthSizable);
  m_outline->addTableColumn(NSTableColumn::make("FileList"));
  m_outline->headerView()->setFrame(NSMakeRect(0, 0, 0, 0));
  scroll->setDocumentView(m_outline);
  root->addSubview(scroll);
  setView(root);
}

void KQDocumentsViewCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  auto self = std::static_pointer_cast<KQDocumentsViewCtrl>(shared_from_this());
  m_outline->setOutlineDataSource(self);
  m_outline->setOutlineDelegate(self);
  m_outline->setKqOutlineViewDelegate(self);
  std::weak_ptr<KQDocumentsViewCtrl> weak = self;
  m_outline->setDoubleAction([weak] {
    if (auto ctrl = weak.lock()) ctrl->openDocument();
  });
  auto line = NSView::make(NSMakeRect(0, 0, view()->frame().size.width, 1));
  line->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
  setBl_backgroundColor(*line, hexStringToColor("DEE4E9"));
  view()->addSubview(line);
  m_outline->reloadData();
  ExpandRoot();
}

void KQDocumentsViewCtrl::viewWillAppear() {
  KQViewController::viewWillAppear();
  reloadFileList();
}

void KQDocumentsViewCtrl::ExpandRoot() {
  if (!m_outline) return;
  if (auto root = m_outline->itemAtRow(0)) m_outline->expandItem(root);
}

// The tree ----------------------------------------------------------------------------------

void KQDocumentsViewCtrl::initFileListModel() {
  ReleaseTree();
  m_fileListModel.clear();
  auto files = NSMutableArray::make();
  if (auto* data = ConfDataContainerAdaptor::getInstance()) data->getRooFilemList(files.get());
  m_rootItem = FileItemsModel::make();
  for (const Id& element : files->items()) {
    auto file = ns_cast<FileListItemObj>(element);
    if (!file) continue;
    if (file->wFileType == kRootFolder) {
      m_rootItem->fileItem = file;
      m_rootItem->fileName = std::make_shared<std::string>(Text("wbDoc"));
      m_rootItem->leaf = false;
      m_fileListModel.push_back(m_rootItem);
      continue;
    }
    auto node = FileItemsModel::make();
    node->fileItem = file;
    node->fileName = std::make_shared<std::string>(Utf8(file->strFileDisplayName));
    node->leaf = file->wFileType != kFolder;
    m_fileListModel.push_back(node);
  }
  if (!m_rootItem->fileItem) return;
  std::vector<FileItemsModel*> attached;
  for (const auto& folder : m_fileListModel) {
    if (folder->leaf || std::find(attached.begin(), attached.end(), folder.get()) != attached.end()) continue;
    attached.push_back(folder.get());
    const std::string guid = folder->guid();
    for (const auto& node : m_fileListModel)
      if (node != folder && node->parentGuid() == guid) folder->childNodes.push_back(node);
  }
}

void KQDocumentsViewCtrl::reloadFileList() {
  initFileListModel();
  if (!m_outline) return;
  // An empty list clears the display: the rows never show nodes the tree dropped.
  m_outline->reloadData();
  if (!m_fileListModel.empty()) ExpandRoot();
}

std::shared_ptr<FileItemsModel> KQDocumentsViewCtrl::FindNode(const std::string& guid) const {
  for (auto it = m_fileListModel.rbegin(); it != m_fileListModel.rend(); ++it)
    if ((*it)->guid() == guid) return *it;
  return nullptr;
}

void KQDocumentsViewCtrl::ReloadNode(const std::shared_ptr<FileItemsModel>& node) {
  if (m_outline) m_outline->reloadItem(node, true);
}

void KQDocumentsViewCtrl::addDocument(const std::shared_ptr<FileListItemObj>& item, bool isDir) {
  if (!item || FindNode(Utf8(item->guidFile))) return;
  auto node = FileItemsModel::make();
  node->fileItem = item;
  node->fileName = std::make_shared<std::string>(Utf8(item->strFileDisplayName));
  node->leaf = !isDir;
  const std::string parent = Utf8(item->guidParent);
  if (parent == kAllZeroGuid && item->wFileType == kRootFolder) {
    // The room's documents folder arriving after the tree was built becomes its root at
    // once, with the nodes already waiting for it, rather than at the next rebuild.
    if (!m_rootItem->fileItem) {
      m_rootItem->fileItem = item;
      m_rootItem->fileName = std::make_shared<std::string>(Text("wbDoc"));
      m_rootItem->leaf = false;
      m_fileListModel.push_back(m_rootItem);
      const std::string guid = m_rootItem->guid();
      for (const auto& waiting : m_fileListModel)
        if (waiting != m_rootItem && waiting->parentGuid() == guid) m_rootItem->childNodes.push_back(waiting);
      ReloadNode(m_rootItem);
      ExpandRoot();
      return;
    }
    node->leaf = false;
    node->fileName = std::make_shared<std::string>(Text("wbDoc"));
    m_fileListModel.push_back(node);
    return;
  }
  auto folder = FindNode(parent);
  if (!folder) {
    UiLogLine("documents: %s (kind %u) dropped, its folder %s is not listed", Utf8(item->guidFile).c_str(),
              unsigned(item->wFileType), parent.c_str());
    return;
  }
  if (isDir) folder->childNodes.insert(folder->childNodes.begin(), node);
  else folder->childNodes.push_back(node);
  m_fileListModel.push_back(node);
  ReloadNode(folder);
  NSNotificationCenter::defaultCenter().postNotification(kDocumentAddedNotification, item);
}

void KQDocumentsViewCtrl::deleteDocument(const std::string& guid, bool) {
  auto node = FindNode(guid);
  auto folder = node ? FindNode(node->parentGuid()) : nullptr;
  if (!node || !folder) return;
  // The node goes with every descendant, so no lookup finds a file deleted with its folder.
  // The server's list may loop (the root inside its own child): each node is taken once,
  // and the root never.
  std::vector<std::shared_ptr<FileItemsModel>> gone{node};
  for (size_t i = 0; i < gone.size(); ++i)
    for (const auto& child : gone[i]->childNodes)
      if (child != m_rootItem && std::find(gone.begin(), gone.end(), child) == gone.end()) gone.push_back(child);
  std::erase_if(m_fileListModel,
                [&](const auto& each) { return std::find(gone.begin(), gone.end(), each) != gone.end(); });
  std::erase(folder->childNodes, node);
  for (const auto& each : gone) each->childNodes.clear();  // a loop among them would keep them
  ReloadNode(folder);
}

void KQDocumentsViewCtrl::renameRep(const std::string& guid, const std::string& displayName) {
  auto node = FindNode(guid);
  if (!node) return;
  if (node->fileItem) node->fileItem->strFileDisplayName = NSMutableString::make(displayName);
  node->fileName = std::make_shared<std::string>(displayName);
  ReloadNode(node);
}

std::shared_ptr<FileListItemObj> KQDocumentsViewCtrl::findListItemWithGuid(const std::string& guid) {
  auto node = FindNode(guid);
  return node ? node->fileItem : nullptr;
}

std::vector<std::string> KQDocumentsViewCtrl::treeLines() {
  std::vector<std::string> lines;
  if (!m_outline) view();
  for (long row = 0; row < m_outline->numberOfRows(); ++row) {
    auto node = NodeOf(m_outline->itemAtRow(row));
    if (!node) continue;
    const std::string kind = node->fileItem ? std::to_string(node->fileItem->wFileType) : "-";
    lines.push_back(std::to_string(m_outline->levelForRow(row)) + " " + kind + " " +
                    (node->fileItem ? node->guid() : std::string("-")) + " " + (node->fileName ? *node->fileName : ""));
  }
  return lines;
}

long KQDocumentsViewCtrl::revealRow(const std::string& guid) {
  if (!m_outline) view();
  std::vector<std::shared_ptr<FileItemsModel>> chain;
  for (auto node = FindNode(guid); node && chain.size() <= m_fileListModel.size(); node = FindNode(node->parentGuid())) {
    chain.push_back(node);
    if (node == m_rootItem) break;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!(*it)->leaf && !m_outline->isItemExpanded(it->get()) && *it != chain.front()) m_outline->expandItem(*it);
  return chain.empty() ? -1 : m_outline->rowForItem(chain.front().get());
}

// Opening -----------------------------------------------------------------------------------

std::shared_ptr<FileItemsModel> KQDocumentsViewCtrl::NodeAtRow(long row) const {
  return row < 0 || !m_outline ? nullptr : NodeOf(m_outline->itemAtRow(row));
}

void KQDocumentsViewCtrl::openDocument() {
  // This list's own selection: a row of the other list, or a stale index, never opens.
  auto node = NodeAtRow(m_outline ? m_outline->selectedRow() : -1);
  auto frame = Frame();
  if (auto window = view()->window(); window && (!frame || window != frame->window())) window->close();
  if (!node || !node->fileItem || !node->leaf) return;
  auto file = node->fileItem;
  auto area = frame ? frame->viewCtrl_MeetingDataArea : nullptr;
  if (area && area->isShowWithFileListObj(file)) {
    openDocumentImpWithFileListItemObj(file, nullptr);
    return;
  }
  RoomUserInfoObj local;
  if (!LocalUser(&local)) {
    UiLogLine("open document: no local member");
    return;
  }
  std::weak_ptr<KQDocumentsViewCtrl> weak = std::static_pointer_cast<KQDocumentsViewCtrl>(shared_from_this());
  RolePermissionManager::shared().sharedWithLayoutRights(
      1, 6, static_cast<int32_t>(local.dwUserID), 0,
      [weak, file](bool granted, const std::shared_ptr<OperateRightsDataObj>& rights) {
        auto self = weak.lock();
        if (self && granted) self->openDocumentImpWithFileListItemObj(file, rights);
      });
}

void KQDocumentsViewCtrl::openDocumentImpWithFileListItemObj(const std::shared_ptr<FileListItemObj>& item,
                                                             const std::shared_ptr<OperateRightsDataObj>& rights) {
  auto frame = Frame();
  auto area = frame ? frame->viewCtrl_MeetingDataArea : nullptr;
  if (!area || !area->newDocumentWithFileListObj(item, rights)) return;
  if (!frame->MainframeWndState) return;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*frame->MainframeWndState);
  if (state->layoutMode == 1 || state->layoutMode == 2) return;
  state->layoutMode = 1;
  state->splitArea->userData = 0;
  frame->meetingRoomWndStateChanged(state);
  if (frame->wndCtrl_LayoutSet) frame->wndCtrl_LayoutSet->setWndState(state);
}

// Rows --------------------------------------------------------------------------------------

std::string KQDocumentsViewCtrl::fileImageNameForItemObj(const FileListItemObj* item) {
  if (!item || item->wFileType != kDocument) return "doc_icon_folder";
  return "doc_icon_" + KQFileModel::imageStringFromFile(Utf8(item->strFileExName));
}

NSImageRef KQDocumentsViewCtrl::fileImageforItemObj(const FileListItemObj* item) const {
  return NSImage::imageNamed(fileImageNameForItemObj(item));
}

long KQDocumentsViewCtrl::outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Id& item) {
  if (!item) return 1;
  auto node = NodeOf(item);
  return node ? static_cast<long>(node->childNodes.size()) : 0;
}

Id KQDocumentsViewCtrl::outlineViewChildOfItem(NSOutlineView&, long index, const Id& item) {
  if (!item) return m_rootItem;
  auto node = NodeOf(item);
  if (!node || index < 0 || static_cast<size_t>(index) >= node->childNodes.size()) return nullptr;
  return node->childNodes[static_cast<size_t>(index)];
}

bool KQDocumentsViewCtrl::outlineViewIsItemExpandable(NSOutlineView&, const Id& item) {
  if (!item) return true;
  auto node = NodeOf(item);
  return node && !node->leaf;
}

std::shared_ptr<NSView> KQDocumentsViewCtrl::outlineViewViewForTableColumn(NSOutlineView& outlineView,
                                                                           const std::shared_ptr<NSTableColumn>&,
                                                                           const Id& item) {
  auto node = NodeOf(item);
  if (!node || !node->fileName) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQFileListItem>(outlineView.makeViewWithIdentifier(KQFileListItem::kIdentifier, this));
  if (!cell) {
    cell = KQFileListItem::initWithFrame(NSMakeRect(0, 0, view()->frame().size.width, kRowHeight));
    cell->setIdentifier(KQFileListItem::kIdentifier);
  }
  cell->textField->setStringValue(*node->fileName);
  cell->docName = *node->fileName;
  cell->setToolTip(*node->fileName);
  cell->imageView->setImage(fileImageforItemObj(node->fileItem.get()));
  cell->guidStr = node->guid();
  return cell;
}

std::shared_ptr<NSTableRowView> KQDocumentsViewCtrl::outlineViewRowViewForItem(NSOutlineView&, const Id&) {
  return KQTableRowView::make(NSMakeRect(0, 0, view()->frame().size.width, kRowHeight));
}

void KQDocumentsViewCtrl::outlineViewLeftClick(KQOutlineView& outlineView, long row) {
  auto node = NodeAtRow(row);
  if (!node || node->leaf) return;
  if (outlineView.isItemExpanded(node.get())) outlineView.collapseItem(node.get());
  else outlineView.expandItem(node);
}

// Menu, rename and delete -------------------------------------------------------------------

bool KQDocumentsViewCtrl::mayEditDocuments(uint8_t dataState, uint8_t userRight) { return dataState == 2 || userRight == 3; }

void KQDocumentsViewCtrl::initMenuController() {
  m_menuCtr = KQMenuController::make();
  auto self = std::static_pointer_cast<KQDocumentsViewCtrl>(shared_from_this());
  for (auto [key, action] : {std::pair{"Rename", "localRenameDoc"}, std::pair{"DeleteDoc", "localDeleteDocment"}}) {
    auto cell = KQMenuCell::make(Text(key), nullptr, nullptr);
    cell->cellWithTarget(self, action);
    m_menuCtr->addMenuItem(cell);
  }
}

void KQDocumentsViewCtrl::languageChanged() {
  if (m_menuCtr) m_menuCtr->languageChanged({Text("Rename"), Text("DeleteDoc")});
  m_rootItem->fileName = std::make_shared<std::string>(Text("wbDoc"));
  ReloadNode(m_rootItem);
}

void KQDocumentsViewCtrl::closeDocumentsMenu() {
  if (m_menuCtr && m_menuCtr->isWindowLoaded() && m_menuCtr->window()->isVisible()) m_menuCtr->window()->close();
}

void KQDocumentsViewCtrl::menuWhenRClickedInRow(KQOutlineView& outlineView, long row, NSPoint) {
  if (row <= 0) return;
  RoomUserInfoObj local;
  if (!LocalUser(&local) || !mayEditDocuments(local.bDataState, local.bUserRight)) return;
  outlineView.selectRow(row);
  auto cell = std::dynamic_pointer_cast<KQFileListItem>(outlineView.viewAtColumn(0, row, false));
  if (!cell) return;
  m_selectItem = cell;
  m_menuCtr->showWindow(nullptr);
  auto menuWindow = m_menuCtr->window();
  auto frame = Frame();
  if (frame && frame->window()) frame->window()->addChildWindow(menuWindow, NSWindowOrderingMode::kAbove);
  const NSPoint mouse = NSEvent::mouseLocation();
  menuWindow->setFrameOrigin(NSPoint{mouse.x, mouse.y - menuWindow->frame().size.height});
}

void KQDocumentsViewCtrl::localRenameDoc() {
  closeDocumentsMenu();
  auto cell = selectItem();
  if (!cell) return;
  std::weak_ptr<KQDocumentsViewCtrl> weak = std::static_pointer_cast<KQDocumentsViewCtrl>(shared_from_this());
  const std::string guid = cell->guidStr;
  std::weak_ptr<KQFileListItem> weakCell = cell;
  cell->textRename = [weak, guid, weakCell](const std::string& name) {
    if (auto self = weak.lock(); self && self->m_fileManager && LocalMayEdit())
      self->m_fileManager->Rename(NSString::from(guid).get(), NSString::from(name).get());
    if (auto c = weakCell.lock()) c->textField->setEditable(false);
  };
  cell->beginRename();
}

void KQDocumentsViewCtrl::localDeleteDocment() {
  closeDocumentsMenu();
  auto cell = selectItem();
  if (!cell) return;
  const std::string guid = cell->guidStr;
  auto alert = NSAlert::make();
  alert->setMessageText(Text("DeleteDocConfirm"));
  alert->addButtonWithTitle(Text("Common_String_Ok"));
  alert->addButtonWithTitle(Text("Common_String_Cancel"));
  m_deleteAlert = alert;
  std::weak_ptr<KQDocumentsViewCtrl> weak = std::static_pointer_cast<KQDocumentsViewCtrl>(shared_from_this());
  auto window = view()->window();
  alert->beginSheetModalForWindow(window, [weak, guid](long response) {
    auto self = weak.lock();
    if (!self) return;
    self->m_deleteAlert.reset();
    if (response == NSAlert::kAlertFirstButtonReturn) self->SendDelete(guid);
  });
}

void KQDocumentsViewCtrl::SendDelete(const std::string& guid) {
  auto node = FindNode(guid);
  if (!node || !node->fileItem || !m_fileManager) return;
  if (!LocalMayEdit()) {
    UiLogLine("documents: delete of %s dropped, the right to edit documents has gone", guid.c_str());
    return;
  }
  const auto text = NSString::from(guid);
  if (node->fileItem->wFileType == kFolder) m_fileManager->DeleteDir(text.get());
  else if (node->fileItem->wFileType == kDocument) m_fileManager->DeleteFile(text.get());
}

bool KQDocumentsViewCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "localRenameDoc") localRenameDoc();
  else if (action == "localDeleteDocment") localDeleteDocment();
  else if (action == "openDocument") openDocument();
  else return KQViewController::performAction(action, sender);
  return true;
}
