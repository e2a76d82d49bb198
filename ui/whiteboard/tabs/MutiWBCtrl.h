#pragma once
// The meeting's one owner of the shared whiteboards. The data area makes it (through the
// installed maker) and gives it the three tab callbacks; it opens boards, pictures and
// room files, keeps one tab controller per board the core announces, moves every core
// notice of a board to that tab, and sends the local user's access mode from the role
// permissions, showing or hiding the mark tool with it.
// Threads: requests on the main thread. Core notices come on the whiteboard thread; all
// that touches the list, a tab, a view, the mark tool or a data-area callback runs in a
// main-queue task posted in notice order. Only the answer to OnAddWB, the upload of
// OnCanSendFile and the picture-type check run on the delivering thread. `m_lock`
// guards every change of the list and the rights pass over it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"
#include "ui/whiteboard/bridge/MultiWBOperateDelegate.h"
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"
#include "ui/whiteboard/bridge/RemoteFileConvertDelegate.h"

class FileListItemObj;
class NSError;
class IMarkToolWhiteBoardCtrl;
class KQViewWhiteBoardItemCtrl;
class OperateRightsDataObj;
class RoomWndStateObj;

class MutiWBCtrl : public MultiWBOperateDelegate,
                   public RemoteFileConvertDelegate,
                   public std::enable_shared_from_this<MutiWBCtrl> {
 public:
  using Maker = std::function<std::shared_ptr<MutiWBCtrl>()>;
  // A board or document is to get a tab: its controller, whiteboard id, title, document
  // type and the creator's user id.
  using AddWBBlock = std::function<void(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& tab, uint64_t wbId,
                                        const std::string& title, int32_t docType, uint64_t creatorId)>;
  using WBIdBlock = std::function<void(uint64_t wbId)>;
  // Where the adaptors take the core's components from: the process's container by default.
  struct Sources {
    MultiWBOperateAdaptor::Source board;
    RemoteFileConvertAdaptor::Sources convert;
    static Sources container();
  };
  // A refused colour, zoom or pointer is offered again this many times, then dropped.
  static constexpr int kMaxOffers = 100;
  static constexpr uint32_t kAccessAll = 0xFFFF;

  MutiWBCtrl();
  explicit MutiWBCtrl(Sources sources);
  ~MutiWBCtrl() override;

  // The installed maker's controller; nil without a maker.
  static std::shared_ptr<MutiWBCtrl> make();
  static void setMaker(Maker maker);
  // The controller the program installs.
  static void installMaker();

  // Makes the adaptors, gives the core its board folder and starts observing the rights.
  virtual void init();
  virtual void destroy();
  virtual void languageChanged();
  virtual void cancelFileConvert(uint32_t fileId);

  // Requests. Each answers an error or nil; this controller answers nil (what fails is
  // logged) and the tab arrives later through addWBBlock.
  virtual std::shared_ptr<NSError> newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted);
  virtual std::shared_ptr<NSError> newPictureWithUserID(int32_t userId, int32_t rightsIndex, const std::string& filePath);
  virtual std::shared_ptr<NSError> newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& item,
                                                              bool isLocalDocConvert,
                                                              const std::shared_ptr<OperateRightsDataObj>& granted);
  // Uploads a local document into the room's root folder for the server to convert; a
  // tab shows the progress once the share right is granted, and the saved room file
  // opens as a board in that tab. `granted` is not used: the right is asked for here.
  // A refused right cancels the upload.
  virtual std::shared_ptr<NSError> convertWithFilePath(const std::string& filePath,
                                                       const std::shared_ptr<OperateRightsDataObj>& granted);
  // The converting tab whose current conversion id is `fileId` (as u32), latest first.
  std::shared_ptr<KQViewWhiteBoardItemCtrl> findWbItemById(uint64_t fileId) const;
  // A room file joined the documents list: a saved conversion waiting for it opens now.
  void documentAdded(const std::shared_ptr<FileListItemObj>& item);
  // Conversions still holding a share right, and saves waiting for their room file.
  size_t grantedConversions() const;
  size_t waitingSaves() const { return m_waitingSaves.size(); }
  // Closes the board in the core and, when this controller holds it, calls closeWBBlock
  // later on the main queue.
  virtual void closeWB(uint64_t wbId);
  // Closes the board in the core only.
  virtual void onlyCloseWB(uint64_t wbId);
  virtual void activeWB(uint64_t wbId);
  virtual void setWBScale(uint64_t wbId, int32_t zoom);
  virtual void setWBColor(uint64_t wbId, int32_t colorIndex);
  virtual void setWBCurPage(uint64_t wbId, int32_t page);
  virtual void updateWBAccessMode();
  virtual void OnUserWBMarkState(uint64_t userId, bool markState);
  void markToolWindow();
  void closeMarkTool();
  static bool isSupportPictureType(const std::string& extension);
  int32_t getWBHeight() const;

  // The tabs in the order made; main thread.
  std::vector<std::shared_ptr<KQViewWhiteBoardItemCtrl>> items() const;
  std::shared_ptr<KQViewWhiteBoardItemCtrl> findItem(uint64_t wbId) const;
  // The access mode of the rights: 0xFFFF with the layout right, else share x 2 + mark,
  // plus 4 with save.
  static uint32_t accessModeFor(bool layout, bool share, bool mark, bool save);
  // Where the picture named by the core is copied: folder/{GUID}/<base name>; empty
  // when the name is not a plain file name or the GUID text gives no folder.
  static std::string pictureCopyPath(const std::string& folder, const std::string& guidText, const std::string& name);
  // The data layout made from the current window state; NO, and `next` only a copy,
  // when the layout is already 1 or 2.
  static bool dataLayoutFrom(const RoomWndStateObj& current, RoomWndStateObj* next);
  const std::string& pendingPicturePath() const { return pictureFilePath; }
  bool createNewPending() const { return isCreateNew; }
  uint32_t lastAccessMode() const { return m_lastAccessMode; }
  // How many times the access mode went to the core.
  uint32_t accessModesSent() const { return m_accessModesSent; }

  // MultiWBOperateDelegate.
  void OnConnectFail() override {}
  void OnLoginRep(uint16_t) override {}
  void OnLogout(uint8_t) override {}
  void OnGetDocRep() override {}
  void OnCloseAllWB() override;
  bool OnAddWB(uint32_t, uint32_t, uint32_t, const NSStringRef&, int32_t) override { return true; }
  void OnInitWB(uint32_t board, const std::shared_ptr<WBData>& data) override;
  void OnWBReady(uint32_t) override {}
  void OnActiveWB(uint32_t board) override;
  void OnCloseWB(uint32_t board) override;
  void OnSetTotalPage(uint32_t, int32_t) override {}
  void OnSetScrollPosition(uint32_t board, NSPoint point) override;
  void OnSetWBBkColor(uint32_t board, const NSColorRef& indexColor, const NSColorRef& color) override;
  void OnSetCurZoom(uint32_t board, int32_t zoom) override;
  void OnSetRotateAngle(uint32_t board, int32_t angle) override;
  void OnSetCurPage(uint32_t board, int32_t page) override;
  void OnMessage(uint32_t, int32_t, const NSStringRef&) override {}
  void OnAction(uint32_t, const NSStringRef&) override {}
  void OnSetIndicator(uint32_t board, NSPoint point) override;
  void OnWillRecvFile(uint32_t, const NSStringRef&) override {}
  void OnRecvFileProgress(uint32_t board, const NSStringRef& file, int32_t progress) override;
  void OnRecvSubFileComplete(uint32_t board, const NSStringRef& file, int32_t fileIndex,
                             const std::shared_ptr<WBPictureGraphics>& picture) override;
  void OnRecvFileComplete(uint32_t board, const NSStringRef& file) override;
  void OnStopRecvFile(uint32_t, const NSStringRef&) override {}
  void OnCanSendFile(uint32_t board, const NSStringRef& file) override;
  void OnSendFileProgress(uint32_t, const NSStringRef&, int32_t) override {}
  void OnSendFileComplete(uint32_t, const NSStringRef&) override {}
  void OnWBFileConvertProgress(uint32_t, int32_t) override {}
  void OnWBFileConvertComplete(uint32_t) override {}
  void OnAddWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) override;
  void OnModifyWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) override;
  void OnRemoveWBObject(uint32_t board, int32_t page, uint32_t objectId) override;

  // RemoteFileConvertDelegate: the conversions' half.
  void OnFileUploadState(uint32_t convertId, uint32_t totalBytes, uint32_t transferedBytes, int32_t state) override;
  void OnFileConvertState(uint32_t convertId, const std::shared_ptr<FileConvertInfoObj>& info) override;
  void OnFileSaveState(uint32_t convertId, const NSStringRef& guid, int32_t result) override;

  AddWBBlock addWBBlock;
  WBIdBlock activeWBBlock;
  WBIdBlock closeWBBlock;

 protected:
  // Posts the work for a board's tab to the main queue; nothing when the tab is gone.
  void OnItem(uint32_t board, std::function<void(MutiWBCtrl& self, KQViewWhiteBoardItemCtrl& item)> work);
  // Offers a value the tab may refuse while its page view is not ready.
  void Offer(uint32_t board, const char* what, std::function<bool(KQViewWhiteBoardItemCtrl& item)> offer, int attempt);

 private:
  void ShowBoard(uint32_t board, const std::shared_ptr<WBData>& data);
  // The item's tab and its place; false when none.
  bool RemoveItem(uint64_t wbId);
  void SwitchToDataLayout();
  // One document's road from upload to board: its file, its own upload failures and the
  // share right granted to it (none until granted, dropped when it fails or is cancelled).
  struct Conversion {
    uint32_t firstId = 0;
    std::string filePath;
    int32_t uploadFailures = 0;
    std::shared_ptr<OperateRightsDataObj> rights;
  };
  std::shared_ptr<Conversion> FindConversion(uint32_t convertId) const;
  // Forgets the conversion under every id it had.
  void DropConversion(const std::shared_ptr<Conversion>& conversion);
  void UploadState(uint32_t convertId, uint32_t total, uint32_t sent, int32_t state);
  void ConvertState(uint32_t convertId, int32_t state);
  void SaveState(uint32_t convertId, const std::string& guid, int32_t result);
  void GrantConversion(const std::shared_ptr<Conversion>& conversion, const std::shared_ptr<KQViewWhiteBoardItemCtrl>& item,
                       bool granted, const std::shared_ptr<OperateRightsDataObj>& rights);
  void CopyPicture(KQViewWhiteBoardItemCtrl& item, const WBDocData& doc);
  void DownloadTexts(KQViewWhiteBoardItemCtrl& item, int32_t progress, bool done);
  IMarkToolWhiteBoardCtrl* markTool();
  // The adaptor as the whiteboard thread reads it.
  std::shared_ptr<MultiWBOperateAdaptor> Adaptor() const;
  int64_t LocalUserId() const;

  Sources m_sources;
  mutable std::mutex m_adaptorLock;  // guards the writes of mWBCtrl and its reads off the main thread
  std::shared_ptr<MultiWBOperateAdaptor> mWBCtrl;
  std::shared_ptr<RemoteFileConvertAdaptor> fileConvertAdator;
  std::vector<std::shared_ptr<KQViewWhiteBoardItemCtrl>> mWBItems;  // changed under m_lock
  std::vector<std::shared_ptr<OperateRightsDataObj>> operateRights;  // oldest first
  std::string docFilePath;  // the document last given to convert
  // Main thread only: the conversions by each of their ids, and saved ones whose room
  // file is not yet in the documents list, by its GUID text.
  std::map<uint32_t, std::shared_ptr<Conversion>> m_conversions;
  std::map<std::string, std::shared_ptr<Conversion>> m_waitingSaves;
  mutable std::mutex m_lock;
  bool isCreateNew = false;
  uint64_t wbIndex = 1;
  int64_t oldObjectType = 3;
  std::string pictureFilePath;
  std::map<uint32_t, std::string> pictureType;  // whiteboard thread only
  std::shared_ptr<NSObject> m_observer;
  std::vector<Id> m_tokens;
  uint32_t m_lastAccessMode = 0;
  uint32_t m_accessModesSent = 0;
  IMarkToolWhiteBoardCtrl* m_markToolBound = nullptr;
  bool m_destroyed = false;
};
