#pragma once
// The room's documents as a tree: the member panel's documents tab and the share
// window's online picker each hold one. Built from the room file list, patched by the
// file-list events the meeting window forwards; a row opens as a shared board, and the
// chair or the presenter renames or deletes it (after a confirmation) from its menu.
// Each list opens its own selected row; the picker closes its window, the member panel
// never closes the meeting window. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "ui/bridges/adaptors/FileManagerAdaptor.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQOutlineView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/documents/FileItemsModel.h"
#include "ui/whiteboard/documents/KQFileListItem.h"

class KQDocumentsViewCtrl final : public KQViewController,
                                  public IDocumentsViewCtrl,
                                  public NSOutlineViewDataSource,
                                  public NSOutlineViewDelegate,
                                  public KQOutlineViewDelegate {
 public:
  static constexpr const char* kAllZeroGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";
  static constexpr double kRowHeight = 40;
  // `fileManager` nil: the container's.
  static std::shared_ptr<KQDocumentsViewCtrl> make(std::unique_ptr<FileManagerAdaptor> fileManager = nullptr);
  // Installs the maker of MeetingServices and the file model.
  static void install();
  KQDocumentsViewCtrl() = default;
  ~KQDocumentsViewCtrl() override;

  // IDocumentsViewCtrl.
  std::shared_ptr<NSView> view() override { return NSViewController::view(); }
  void reloadFileList() override;
  void languageChanged() override;
  void addDocument(const std::shared_ptr<FileListItemObj>& item, bool isDir) override;
  void deleteDocument(const std::string& guid, bool isDir) override;
  void renameRep(const std::string& guid, const std::string& displayName) override;
  void closeDocumentsMenu() override;
  void openDocument() override;
  std::shared_ptr<FileListItemObj> findListItemWithGuid(const std::string& guid) override;

  void initFileListModel();
  void openDocumentImpWithFileListItemObj(const std::shared_ptr<FileListItemObj>& item,
                                          const std::shared_ptr<OperateRightsDataObj>& rights);
  static std::string fileImageNameForItemObj(const FileListItemObj* item);
  NSImageRef fileImageforItemObj(const FileListItemObj* item) const;
  // Who may open the menu: the presenter (data state 2) or the chair (right 3).
  static bool mayEditDocuments(uint8_t dataState, uint8_t userRight);

  // Menu actions.
  void localRenameDoc();
  void localDeleteDocment();
  bool performAction(const std::string& action, const Id& sender) override;

  // Outline data source and delegate.
  long outlineViewNumberOfChildrenOfItem(NSOutlineView& outlineView, const Id& item) override;
  Id outlineViewChildOfItem(NSOutlineView& outlineView, long index, const Id& item) override;
  bool outlineViewIsItemExpandable(NSOutlineView& outlineView, const Id& item) override;
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView& outlineView,
                                                        const std::shared_ptr<NSTableColumn>& column,
                                                        const Id& item) override;
  double outlineViewHeightOfRowByItem(NSOutlineView&, const Id&) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> outlineViewRowViewForItem(NSOutlineView& outlineView, const Id& item) override;
  // KQOutlineViewDelegate.
  void menuWhenRClickedInRow(KQOutlineView& outlineView, long row, NSPoint point) override;
  void outlineViewLeftClick(KQOutlineView& outlineView, long row) override;

  std::shared_ptr<KQOutlineView> fileListTableView() const { return m_outline; }
  const std::shared_ptr<FileItemsModel>& rootItem() const { return m_rootItem; }
  const std::vector<std::shared_ptr<FileItemsModel>>& fileListModel() const { return m_fileListModel; }
  const std::shared_ptr<KQMenuController>& menuCtr() const { return m_menuCtr; }
  std::shared_ptr<KQFileListItem> selectItem() const { return m_selectItem.lock(); }
  // The delete confirmation while it is up.
  const std::shared_ptr<NSAlert>& deleteAlert() const { return m_deleteAlert; }
  // The row of the node, its folders expanded first; -1 when no row reaches it.
  long revealRow(const std::string& guid);
  // The lines of the tree as shown: level, kind, GUID and name of each row.
  std::vector<std::string> treeLines();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 private:
  void initMenuController();
  std::shared_ptr<FileItemsModel> FindNode(const std::string& guid) const;
  void ReleaseTree();
  void ReloadNode(const std::shared_ptr<FileItemsModel>& node);
  void ExpandRoot();
  std::shared_ptr<FileItemsModel> NodeAtRow(long row) const;
  void SendDelete(const std::string& guid);

  std::shared_ptr<KQOutlineView> m_outline;
  std::shared_ptr<FileItemsModel> m_rootItem = FileItemsModel::make();
  std::vector<std::shared_ptr<FileItemsModel>> m_fileListModel;
  std::shared_ptr<KQMenuController> m_menuCtr;
  std::unique_ptr<FileManagerAdaptor> m_fileManager;
  std::weak_ptr<KQFileListItem> m_selectItem;
  std::shared_ptr<NSAlert> m_deleteAlert;
};
