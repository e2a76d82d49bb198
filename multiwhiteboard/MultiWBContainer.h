#pragma once
// The whiteboard's core behind the "MultiWhiteBoard" component: the map of open boards,
// the session to the room's document service, the board files and the one worker thread
// every board change runs on. Operations of the user interface are posted to that thread
// as message 6004; session and file events arrive there too, and the user interface's
// notify is called only there.
//
// Threads: Init, Create, Destroy, the opens, GetCount and the posting operations on the
// user interface's thread; everything else on the dispatcher thread. m_lock guards the
// board map and the settings the opens read (mode, folder, type, notify); no board and
// no notify is called with it held.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWBContainer.h"
#include "multiwhiteboard/IMultiWBFileNotify.h"
#include "multiwhiteboard/ISessionEventNotify.h"
#include "multiwhiteboard/IWBMsgDispatcher.h"
#include "multiwhiteboard/MultiWBFileManager.h"
#include "multiwhiteboard/WBGraphicsObj.h"

class IFileManager;
class ISessionManager2;
class IUnknown;
struct WFILELISTITEM;

namespace multiwhiteboard {

class IMultiWhiteBoardNotify;
class MsgDispatcher;
class MultiWBSessionProcessor;
class WBContainer;

// Operation codes of message 6004.
enum WBOperate : uint32_t {
  WB_OP_SETACCESSMODE = 1,
  WB_OP_SETWBFOLDER = 2,
  WB_OP_SETCONVERTOUTTYPE = 3,
  WB_OP_SETPARENTGUID = 4,
  WB_OP_SETPAGECOUNT = 5,
  WB_OP_OPEN = 6,
  WB_OP_CLEAR = 7,
  WB_OP_CLOSE = 8,
  WB_OP_UPLOAD = 9,
  WB_OP_SETBKCOLOR = 10,
  WB_OP_SETCURPAGE = 11,
  WB_OP_SETCURZOOM = 12,
  WB_OP_ROTATE = 13,
  WB_OP_SETSCROLL = 14,
  WB_OP_SETACTIVE = 15,
  WB_OP_SETINDICATOR = 16,
  WB_OP_ADDOBJECT = 17,
  WB_OP_MODIFYOBJECT = 18,
  WB_OP_DELOBJECT = 19,
};

inline constexpr uint32_t WB_ACCESS_ALL = 0xFFFF;
// How SetAccessMode applies its mask.
inline constexpr uint32_t kAccessReplace = 0;
inline constexpr uint32_t kAccessWithdraw = 1;
inline constexpr uint32_t kAccessGrant = 2;

class MultiWBContainer final : public IMultiWBContainer,
                               public ISessionEventNotify,
                               public IMultiWBFileNotify,
                               public IOperateMsgHandler {
 public:
  MultiWBContainer();
  ~MultiWBContainer();
  MultiWBContainer(const MultiWBContainer&) = delete;
  MultiWBContainer& operator=(const MultiWBContainer&) = delete;

  // All borrowed; false unless all are given.
  bool Init(IUnknown* outer, ISessionManager2* sessions, IFileManager* files);
  // Starts the dispatcher and, for type 2, the session to the service. False (with
  // nothing left running) without a GUID, a local user id, an address link or a notify.
  bool Create(int32_t type, const GUID* serviceGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
              const char* addrLink, IMultiWhiteBoardNotify* notify);
  // Stops the dispatcher, says bye and closes the session, deletes every board and
  // forgets the files and the notify. Create may follow.
  void Destroy();

  // Posts the operation; false when nothing runs to take it (what value3 owns is freed).
  bool Post(uint32_t code, uint64_t value2, uint64_t value3 = 0, void (*discard)(uint64_t) = nullptr);
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* path, const uint32_t* size, uint32_t length);
  uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM& item);
  // Boards of the map that are open.
  uint32_t GetCount();
  uint32_t AccessMode();
  std::string WBFolder();
  // Sets the folder at once (no board exists yet): Create's folder.
  void SetWBFolderNow(const std::string& folder);
  // The dispatcher thread's id check, for tests.
  bool OnDispatcherThread() const;

  // IMultiWBContainer
  WBContainer* AllocWBContainer(uint32_t id) override;
  void FreeWBContainer(WBContainer* board) override;
  WBContainer* GetWBContainer(uint32_t id) override;
  void OnLoginRep(uint16_t result) override;
  void OnBye() override;
  void OnClearDoc() override;
  void OnGetDocRep() override;
  void OnDocumentIncomplete() override;
  bool MayAddBoard(uint32_t owner) override;
  // How many pages around the one shown a document download asks for at a time.
  uint32_t DownloadPageCount() const { return m_fileManager.DownloadPageCount(); }
  // The bounds of the boards peers may announce: for one owner, and in all.
  void SetBoardLimits(size_t perOwner, size_t total);
  static constexpr size_t kDefaultBoardsPerOwner = 32;
  static constexpr size_t kDefaultBoardsInAll = 256;

  // ISessionEventNotify
  void OnSessionCreated() override;
  void OnSessionCreateFailed() override;
  void OnSessionClosed() override;

  // IMultiWBFileNotify
  void OnGetSubFile(uint32_t boardId, const GUID& guid, int32_t index, const wchar_t* path) override;
  void OnFileError(uint32_t boardId, const GUID& guid, bool upload) override;
  void OnFileFinished(uint32_t boardId, const GUID& guid, bool upload) override;
  void OnFileProgress(uint32_t boardId, const GUID& guid, bool upload, uint32_t total, uint32_t done) override;
  int32_t OnAddFileNode(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId,
                        const char* link) override;

  // IOperateMsgHandler
  void OnOperateMsg(const WBDispatchMsg& msg) override;

  // What operations 17 and 18 carry.
  struct ObjectOp {
    int32_t page = 0;
    std::unique_ptr<WBGraphicsObj> object;
  };

 private:
  // A board set up for a local open, not yet in the map.
  std::unique_ptr<WBContainer> PrepareLocalBoard(uint32_t ownerUserId, uint32_t rightsIndex, uint32_t mode);
  IMultiWhiteBoardNotify* Notify();
  void RemoveWBContainer(uint32_t id);
  void RemoveAll();
  void ApplyAccessMode(uint32_t mask, uint32_t how);
  void SetFolderEverywhere(const std::string& folder);

  IUnknown* m_outer = nullptr;  // borrowed
  ISessionManager2* m_sessions = nullptr;  // borrowed
  IFileManager* m_files = nullptr;  // borrowed
  uint32_t m_localUserId = 0;
  uint32_t m_checkCode = 0;
  GUID m_serviceGuid{};
  uint16_t m_appId = 0;
  std::string m_addrLink;
  int32_t m_convertOutType = 0;

  std::mutex m_lock;
  int32_t m_openType = 0;  // under m_lock
  uint32_t m_accessMode = 0;  // under m_lock
  std::string m_folder;  // under m_lock
  IMultiWhiteBoardNotify* m_notify = nullptr;  // under m_lock; borrowed
  std::map<uint32_t, std::unique_ptr<WBContainer>> m_boards;  // under m_lock
  size_t m_boardsPerOwner = kDefaultBoardsPerOwner;  // dispatcher thread
  size_t m_boardsInAll = kDefaultBoardsInAll;        // dispatcher thread
  uint32_t m_refusedBoards = 0;                      // dispatcher thread
  std::vector<std::unique_ptr<WBContainer>> m_spare;  // under m_lock; allocated under a mapped id

  MultiWBFileManager m_fileManager;
  std::unique_ptr<MsgDispatcher> m_dispatcher;
  std::unique_ptr<MultiWBSessionProcessor> m_session;
};

}  // namespace multiwhiteboard
